local t = {} for i = 1, 1e9 do t[i % 100] = string.rep('x', i % 50) end
