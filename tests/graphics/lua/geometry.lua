-- The geometry classes of vorn.misc: their names and operators, and the
-- mixed int and float rules.
local m = vorn.misc

local function keys(t)
    local list = {}
    for k in pairs(t) do
        if k ~= "__QUILLET_LUANAMESPACEDESCRIPTIONTAG" then list[#list + 1] = k end
    end
    table.sort(list)
    return table.concat(list, " ")
end

-- The operators an object's metatable carries, past the binding's own entries.
local function operators(object)
    local list = {}
    for k in pairs(getmetatable(object)) do
        if type(k) == "string" and k ~= "__index" and k ~= "__newindex" and k ~= "__gc" then list[#list + 1] = k end
    end
    table.sort(list)
    return table.concat(list, " ")
end

local function answers(object, names, class)
    for _, name in ipairs(names) do
        check(object[name] ~= nil, class .. "." .. name .. " missing")
    end
end

-- vorn.misc holds more than geometry; each geometry class table holds nothing but its tag.
for _, class in ipairs({"FloatMatrix", "FloatRect", "FloatVector", "IntRect", "IntVector", "Location", "Poly4"}) do
    eq(type(m[class]) == "table" and keys(m[class]), "", class .. " table")
end

local fv, iv = m.FloatVector(1.5, 2), m.IntVector(3, 4)
answers(fv, {"X", "Y", "Dot", "ModSqr"}, "FloatVector")
answers(iv, {"X", "Y", "Dot", "ModSqr"}, "IntVector")
eq(operators(fv), "__add __div __eq __mul __sub __unm", "FloatVector operators")
eq(operators(iv), "__add __div __eq __mul __sub __unm", "IntVector operators")
local fr, ir = m.FloatRect(0, 0, 10, 10), m.IntRect(0, 0, 10, 10)
for name, r in pairs({FloatRect = fr, IntRect = ir}) do
    answers(r, {"X", "Y", "Width", "Height", "IsContains", "GetUnion", "GetIntersection", "IsIntersects"}, name)
    eq(operators(r), "__eq", name .. " operators")
end
local poly = m.Poly4()
answers(poly, {"Scale", "IsIntersects", "GetBoundingRect", "Point", "IsContains"}, "Poly4")
eq(operators(poly), "__add __eq __mul __sub", "Poly4 operators")
local matrix = m.FloatMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9)
answers(matrix, {"Elem"}, "FloatMatrix")
eq(operators(matrix), "__add __div __eq __mul __sub __unm", "FloatMatrix operators")
local location = m.Location()
answers(location, {"Pos", "Contour", "Angle", "GetPoly", "GetAbsPos", "GetPolyPos", "Scale", "IsContains"}, "Location")
eq(operators(location), "", "Location operators")

-- Mixed arithmetic keeps the left operand's type.
local sum = m.FloatVector(1, 2) + m.IntVector(1, 1)
eq(__get_typeex(sum), "vorn.misc.FloatVector owned", "float + int type")
check(sum == m.FloatVector(2, 3), "FloatVector(1, 2) + IntVector(1, 1)")
local isum = m.IntVector(5, 5) + m.FloatVector(0.7, -0.7)
eq(__get_typeex(isum), "vorn.misc.IntVector owned", "int + float type")
check(isum == m.IntVector(5, 4), "IntVector(5, 5) + FloatVector(0.7, -0.7)")
check(m.IntVector(m.FloatVector(-1.9, 2.9)) == m.IntVector(-1, 2), "IntVector of a FloatVector truncates")
check(-m.FloatVector(1, -2) == m.FloatVector(-1, 2), "unary minus")
check(m.IntVector(7, 9) / 2 == m.IntVector(3, 4), "int division")
eq(m.FloatVector(1, 2).Dot(m.IntVector(3, 4)), 11, "Dot with an IntVector")
eq(m.IntVector(3, 4).ModSqr(), 25, "ModSqr")
check(m.FloatVector(1, 0) * m.FloatMatrix(0, 1, 0, -1, 0, 0, 0, 0, 1) == m.FloatVector(0, 1), "vector * matrix")

-- Matrices element by element.
local doubled, halved = matrix * 2, matrix / 2
for row = 0, 2 do
    for col = 0, 2 do
        eq(doubled.Elem(row, col), matrix.Elem(row, col) * 2, "matrix * 2 at " .. row .. col)
        eq(halved.Elem(row, col), matrix.Elem(row, col) / 2, "matrix / 2 at " .. row .. col)
    end
end
eq(matrix.Elem(3, 0), 0, "Elem outside the matrix")
check((matrix + matrix) == doubled, "matrix + matrix")
eq((matrix * m.FloatMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1)).Elem(1, 2), 6, "product with the identity")

-- An IntRect parameter takes a FloatRect, truncating it; a copy only by name.
check(ir.IsContains(m.FloatRect(0.5, 0.5, 9.9, 9.9)), "IntRect.IsContains(FloatRect) truncates")
check(not fr.IsContains(m.FloatRect(0.5, 0.5, 9.9, 9.9)), "FloatRect.IsContains(FloatRect) does not")
check(m.IntRect(m.FloatRect(1.7, 2.2, 3.9, 4.1)) == m.IntRect(1, 2, 3, 4), "IntRect of a FloatRect")
local copy = m.FloatRect(fr)
copy.X = 5
eq(fr.X, 0, "FloatRect(r) is a copy")
check(m.FloatRect(m.FloatVector(4, 5), m.FloatVector(1, 1)) == m.FloatRect(1, 1, 3, 4), "rectangle from corners")
check(fr.GetIntersection(m.FloatRect(5, 5, 10, 10)) == m.FloatRect(5, 5, 5, 5), "GetIntersection")
check(ir.GetUnion(m.IntRect(5, 5, 10, 10)) == m.IntRect(0, 0, 15, 15), "GetUnion")

-- Polygon points write through; out of range they belong to no polygon.
poly.Point(1).X = 3
eq(poly.Point(1).X, 3, "Point writes through")
eq(__const(m.Poly4(poly)).Point(1).X, 3, "the const Point")
poly.Point(4).X = 9
eq(poly.Point(4).X, 0, "Point outside the polygon")
local square = m.Poly4()
square.Point(1).X = 10
square.Point(2).X = 10
square.Point(2).Y = 10
square.Point(3).Y = 10
check(square.IsContains(5, 5), "Poly4.IsContains")
check(square.GetBoundingRect() == m.FloatRect(0, 0, 10, 10), "GetBoundingRect")
check(square + m.IntVector(1, 1) == square + m.FloatVector(1, 1), "Poly4 + vectors")
check((square * 2).GetBoundingRect() == m.FloatRect(0, 0, 20, 20), "Poly4 * number")

-- Locations.
local placed = m.Location(m.FloatVector(100, 100), square, 0)
check(placed.IsContains(m.FloatVector(105, 105)), "Location.IsContains")
check(placed.GetPoly().GetBoundingRect() == m.FloatRect(100, 100, 10, 10), "Location.GetPoly")
local fromPoly = m.Location(square)
eq(fromPoly.Pos.X, 5, "Location(Poly4) sits at the diagonals' crossing")
