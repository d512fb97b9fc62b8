-- Checks collect their failures instead of stopping the script.
failures = {}

function check(condition, what)
    if not condition then
        failures[#failures + 1] = what
    end
end

function eq(actual, expected, what)
    if actual ~= expected then
        failures[#failures + 1] = what .. ": got " .. tostring(actual) .. ", expected " .. tostring(expected)
    end
end
