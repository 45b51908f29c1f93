-- 32-bit float WAV files for the Ardour check: read whole files, write samples into the data of
-- a file Ardour made, and compare renders sample for sample (plain Lua 5.3, no libraries).
local wav = {}

local function fail(path, what)
  error(string.format("%s: %s", path, what), 0)
end

-- Finds the format and the data chunk; returns channels, rate, data offset (1-based), frames.
local function parse(path, bytes)
  if #bytes < 12 or bytes:sub(1, 4) ~= "RIFF" or bytes:sub(9, 12) ~= "WAVE" then
    fail(path, "not a RIFF/WAVE file")
  end
  local pos, channels, rate, format, bits = 13, nil, nil, nil, nil
  while pos + 8 <= #bytes + 1 do
    local id, size = string.unpack("<c4I4", bytes, pos)
    local body = pos + 8
    if id == "fmt " then
      format, channels, rate = string.unpack("<I2I2I4", bytes, body)
      bits = string.unpack("<I2", bytes, body + 14)
      if format == 0xFFFE and size >= 40 then  -- WAVE_FORMAT_EXTENSIBLE: the sub-format's tag
        format = string.unpack("<I2", bytes, body + 24)
      end
    elseif id == "data" then
      if format ~= 3 or bits ~= 32 then
        fail(path, string.format("samples are not 32-bit float (format %s, %s bits)",
                                 tostring(format), tostring(bits)))
      end
      local frames = math.min(size, #bytes - body + 1) // (4 * channels)
      return channels, rate, body, frames
    end
    pos = body + size + (size % 2)
  end
  fail(path, "no data chunk")
end

local function slurp(path)
  local f, err = io.open(path, "rb")
  if not f then fail(path, err) end
  local bytes = f:read("a")
  f:close()
  return bytes
end

-- Returns { rate = , frames = , [1] = channel 1 samples, [2] = ... } (1-based sample tables).
function wav.read(path)
  local bytes = slurp(path)
  local channels, rate, data, frames = parse(path, bytes)
  local sound = { rate = rate, frames = frames }
  for c = 1, channels do sound[c] = {} end
  local frame_format = "<" .. string.rep("f", channels)
  local pos = data
  for i = 1, frames do
    local values = table.pack(string.unpack(frame_format, bytes, pos))
    for c = 1, channels do sound[c][i] = values[c] end
    pos = pos + 4 * channels
  end
  return sound
end

-- Writes frames 1..count of channels (sample tables) to f as interleaved floats.
local function write_frames(f, channels, count)
  local frame_format = "<" .. string.rep("f", #channels)
  local block, values = {}, {}
  for i = 1, count do
    for c = 1, #channels do values[c] = channels[c][i] end
    block[#block + 1] = string.pack(frame_format, table.unpack(values, 1, #channels))
    if #block == 4096 or i == count then
      f:write(table.concat(block))
      block = {}
    end
  end
end

-- Overwrites the samples of a mono float WAV file in place (its header stays Ardour's);
-- samples beyond the file's frames are refused, missing ones stay as they were.
function wav.overwrite_mono(path, samples)
  local channels, _, data, frames = parse(path, slurp(path))
  if channels ~= 1 then fail(path, "expected a mono file") end
  if #samples > frames then
    fail(path, string.format("holds %d frames, %d to write", frames, #samples))
  end
  local f, err = io.open(path, "r+b")
  if not f then fail(path, err) end
  f:seek("set", data - 1)
  write_frames(f, { samples }, #samples)
  f:close()
end

-- Writes sound (as wav.read returns it) as a 32-bit float WAV file, with lead frames of
-- silence before it.
function wav.write(path, sound, lead)
  local channels = #sound
  local f, err = io.open(path, "wb")
  if not f then fail(path, err) end
  local data_size = (sound.frames + lead) * channels * 4
  f:write("RIFF", string.pack("<I4", 4 + 8 + 16 + 8 + data_size), "WAVE",
          "fmt ", string.pack("<I4I2I2I4I4I2I2", 16, 3, channels, sound.rate,
                              sound.rate * channels * 4, channels * 4, 32),
          "data", string.pack("<I4", data_size))
  f:write(string.rep("\0", lead * channels * 4))  -- 0.0f is four zero bytes
  write_frames(f, sound, sound.frames)
  f:close()
end

-- Largest absolute difference between got's frames first..last and want's frames offset
-- frames earlier (got[i] against want[i - offset]).
local function largest_difference(got, want, offset, first, last)
  local largest = 0
  for c = 1, #want do
    local g, w = got[c], want[c]
    for i = math.max(1, first, 1 + offset), math.min(last, got.frames, want.frames + offset) do
      local d = math.abs(g[i] - w[i - offset])
      if d > largest then largest = d end
    end
  end
  return largest
end

-- Largest absolute difference between two sounds of the same length, frame for frame.
function wav.difference(a, b)
  return largest_difference(a, b, 0, 1, a.frames)
end

-- Aligns got to want, whose frames are expected expected_offset frames earlier, and returns
-- the offset found, the largest difference from got's frame settle on and the largest before
-- it. A host may delay the signal: offsets up to kMaxOffset frames either way of the expected
-- one are tried on a window after settle, the best is compared over the whole file.
local kMaxOffset, kWindow = 512, 2048

function wav.compare(got, want, settle, expected_offset)
  if #got ~= #want then
    error(string.format("%d channels against %d", #got, #want), 0)
  end
  local best_offset, best = expected_offset, math.huge
  for offset = expected_offset - kMaxOffset, expected_offset + kMaxOffset do
    local d = largest_difference(got, want, offset, settle, settle + kWindow)
    if d < best then best_offset, best = offset, d end
  end
  return best_offset, largest_difference(got, want, best_offset, settle, got.frames),
         largest_difference(got, want, best_offset, 1, settle - 1)
end

function wav.db(value)
  if value <= 0 then return "-inf" end
  return string.format("%.1f", 20 * math.log(value, 10))
end

return wav
