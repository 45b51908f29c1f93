-- The Ardour side of scripts/ardour-check, run by Ardour's own Lua session tool (ardour7-lua)
-- with its None (Dummy) audio backend. One step per run, so that "close and reopen" really
-- starts a new Ardour:
--
--   ardour7-lua session.lua leadin input=DRY.wav output=LEAD.wav seconds=S
--   ardour7-lua session.lua difference a=ONE.wav b=OTHER.wav
--   ardour7-lua session.lua create dir=D name=N plugin=SO input=DRY.wav
--   ardour7-lua session.lua render dir=D name=N plugin=SO lead=FRAMES default=REF.wav
--       settings=REF.wav tolerance=T program=LABEL preset=LABEL params=I:V,I:V,...
--   ardour7-lua session.lua reopen dir=D name=N lead=FRAMES settings=REF.wav tolerance=T
--       params=I:V,...
--
-- The references are our host's renders of the input behind LEAD frames of silence.
--
-- Each step prints "PASS <check>: ..." or "FAIL <check>: ..." lines (and "INFO ..." figures)
-- for the shell script to collect; an error ends the step with a message.

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") or "."
local wav = dofile(here .. "/wav.lua")

local step = arg[1]
local opt = {}
for i = 2, #arg do
  local key, value = arg[i]:match("^([%w_]+)=(.*)$")
  if not key then error("argument not KEY=VALUE: " .. arg[i], 0) end
  opt[key] = value
end

local function need(key)
  if opt[key] == nil or opt[key] == "" then error(step .. ": missing " .. key .. "=", 0) end
  return opt[key]
end

-- Ardour's print does not flush, and a crash of Ardour would swallow what it held back.
local function say(line)
  io.stdout:write(line, "\n")
  io.stdout:flush()
end

local function report(ok, check, detail)
  say(string.format("%s %s: %s", ok and "PASS" or "FAIL", check, detail))
end

local kTrack = "Kestrum"
local kDefaultTolerance = 1e-5  -- -100 dBFS: our noise floor is about -120 dBFS

-- "0:0.5,5:0.57" -> { [0] = 0.5, [5] = 0.57 } and the indices in order.
local function parse_params(text)
  local values, order = {}, {}
  for index, value in text:gmatch("(%d+):([^,]+)") do
    values[tonumber(index)] = tonumber(value)
    order[#order + 1] = tonumber(index)
  end
  return values, order
end

-- The plug-in as Ardour's scan lists it: the LXVST entry whose file is ours, copied out (the
-- list's elements die with the list).
local function find_plugin_info(path)
  local list = ARDOUR.LuaAPI.list_plugins()
  for info in list:iter() do
    if info.type == ARDOUR.PluginType.LXVST and info.path == path then
      return { name = info.name, unique_id = info.unique_id, path = info.path }
    end
  end
  return nil
end

-- Runs the track's range [0, frames) through its processors up to (not including) the main
-- outputs, as Ardour's bounce does, and reads the files it wrote.
local function bounce(track, frames, name)
  local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), track:main_outs(),
                                    false, name)
  if region:isnil() then error("Ardour's bounce of " .. name .. " made no region", 0) end
  local sound = { frames = 0 }
  for c = 0, region:to_audioregion():n_channels() - 1 do
    local channel = wav.read(region:source(c):to_filesource():path())
    sound[c + 1], sound.frames = channel[1], channel.frames
  end
  return region, sound
end

-- Renders the track's input and compares it with our host's render of the same input behind a
-- lead-in of silence: inserted in Ardour, the plug-in has run on silence long before a bounce,
-- and the lead-in gives our host's instance the same rest. Ardour's bounce suspends and
-- resumes the plug-in at its start (it sets a block size of its own), and the plug-in fades in
-- after a resume, so the first kSettleSeconds are compared apart, for information.
local kSettleSeconds = 0.1

local function compare(check, track, frames, reference, tolerance)
  local lead = tonumber(need("lead"))
  local _, got = bounce(track, frames, check:gsub("%W", "-"))
  local want = wav.read(reference)
  local settle = math.floor(kSettleSeconds * want.rate)
  local offset, largest, start = wav.compare(got, want, settle, -lead)
  offset = offset + lead
  local ok = largest <= tolerance and got.frames + lead == want.frames and offset == 0
  report(ok, check, string.format(
      "largest difference %.3g (%s dBFS) after the first %.2f s, tolerance %.3g; Ardour's "
      .. "offset %d frames; %d frames (ours %d after the lead-in)",
      largest, wav.db(largest), kSettleSeconds, tolerance, offset, got.frames,
      want.frames - lead))
  say(string.format("INFO %s: largest difference in the first %.2f s (the fade-in after "
                    .. "Ardour's resume) %.3g", check, kSettleSeconds, start))
  return ok
end

local function open(dir, name)
  if not load_session(dir, name) then error("Ardour could not open the session " .. dir, 0) end
end

local function session_track()
  local route = Session:route_by_name(kTrack)
  if route:isnil() then error("the session has no track '" .. kTrack .. "'", 0) end
  return route:to_track()
end

local function input_frames(track)
  local regions = track:playlist():region_list()
  for region in regions:iter() do return region:length():samples() end
  error("track '" .. kTrack .. "' holds no region", 0)
end

local function plugin_of(track)
  local proc = track:nth_plugin(0)
  if proc:isnil() then error("track '" .. kTrack .. "' holds no plug-in", 0) end
  return proc, proc:to_insert():plugin(0)
end

local function params_text(proc, order)
  local parts = {}
  for _, i in ipairs(order) do
    parts[#parts + 1] = string.format("%d:%.6g", i, ARDOUR.LuaAPI.get_processor_param(proc, i))
  end
  return table.concat(parts, " ")
end

-- Runs work on the open session, then closes it. Ardour's Lua tool deletes the session on
-- close: every Lua reference into it (tracks, regions, plug-ins) must be gone by then, so the
-- work keeps them in its own locals and only plain values come back.
local function in_session(work)
  local results = table.pack(pcall(work))
  collectgarbage()
  collectgarbage()
  close_session()
  if not results[1] then error(results[2], 0) end
  return table.unpack(results, 2, results.n)
end

local steps = {}

-- A session with one stereo track whose region holds the input: Ardour's Lua session tool
-- has no import, so a bounce of the empty track makes a silent region of the input's length
-- and, with the session closed, its files are filled with the input.
function steps.create()
  local dir, name, plugin, input = need("dir"), need("name"), need("plugin"), need("input")
  local dry = wav.read(input)
  if not create_session(dir, name, dry.rate) then error("Ardour could not create " .. dir, 0) end
  say(string.format("INFO Ardour backend '%s', LXVST path '%s'",
                      AudioEngine:current_backend_name(),
                      ARDOUR.config():get_plugin_path_lxvst()))

  local found, files = in_session(function()
    local info = find_plugin_info(plugin)
    if info then
      report(true, "found", string.format("Ardour lists '%s' (LXVST, id %s) from %s",
                                          info.name, info.unique_id, info.path))
    else
      report(false, "found", "Ardour's plug-in list has no LXVST entry for " .. plugin)
    end
    local tracks = Session:new_audio_track(2, 2, nil, 1, kTrack,
                                           ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, true)
    local track = tracks:front()  -- a reference into the list: keep the list
    local region = bounce(track, dry.frames, "input")
    local audio = region:to_audioregion()
    -- The input must reach the plug-in as it is: no fades at the region's ends.
    audio:set_fade_in_active(false)
    audio:set_fade_out_active(false)
    track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
    local paths = {}
    for c = 0, audio:n_channels() - 1 do paths[c + 1] = region:source(c):to_filesource():path() end
    Session:save_state("")
    return info ~= nil, paths
  end)

  for c, path in ipairs(files) do wav.overwrite_mono(path, dry[math.min(c, #dry)]) end
  say(string.format("INFO input %d frames at %d Hz in %s", dry.frames, dry.rate,
                      table.concat(files, ", ")))
  return found
end

-- Inserts the plug-in, renders with its defaults, then takes a program, a user preset (the
-- model) and parameters through Ardour, renders again and saves the session.
function steps.render()
  local dir, name, plugin = need("dir"), need("name"), need("plugin")
  open(dir, name)
  return in_session(function()
    local track = session_track()
    local info = find_plugin_info(plugin)
    if not info then error("Ardour's plug-in list has no LXVST entry for " .. plugin, 0) end
    local proc = ARDOUR.LuaAPI.new_plugin(Session, info.unique_id, ARDOUR.PluginType.LXVST, "")
    if proc:isnil() then error("Ardour could not instantiate " .. plugin, 0) end
    if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then
      error("Ardour refused the plug-in on a stereo track", 0)
    end
    local frames = input_frames(track)
    local ok = compare("render default", track, frames, need("default"), kDefaultTolerance)

    -- Ardour's GUI hands a program change of a plug-in with an editor to its editor's thread
    -- once the plug-in has a window there; headless it has none and the load applies at once
    -- (the settings render and the stored chunk show it).
    local p = proc:to_insert():plugin(0)
    for _, label in ipairs({ need("program"), need("preset") }) do
      local record = p:preset_by_label(label)
      if not record or not p:load_preset(record) then
        error("Ardour could not load the preset '" .. label .. "'", 0)
      end
    end
    local values, order = parse_params(need("params"))
    for _, i in ipairs(order) do ARDOUR.LuaAPI.set_processor_param(proc, i, values[i]) end
    sleep(1)  -- a few hundred process cycles: the plug-in's switch fades end at rest
    say("INFO parameters set: " .. params_text(proc, order))
    ok = compare("render settings", track, frames, need("settings"), tonumber(need("tolerance")))
         and ok
    Session:save_state("")
    return ok
  end)
end

-- Reopens the saved session in a new Ardour and checks the plug-in came back as it was left.
function steps.reopen()
  open(need("dir"), need("name"))
  return in_session(function()
    local track = session_track()
    local proc, p = plugin_of(track)
    local values, order = parse_params(need("params"))
    local worst, worst_index = 0, nil
    for _, i in ipairs(order) do
      local d = math.abs(ARDOUR.LuaAPI.get_processor_param(proc, i) - values[i])
      if d > worst then worst, worst_index = d, i end
    end
    report(worst <= 1e-6, "state parameters", string.format(
        "%d parameters read back, largest difference %.3g%s (%s)", #order, worst,
        worst_index and (" at #" .. worst_index) or "", params_text(proc, order)))
    say("INFO Ardour's last preset: '" .. p:last_preset().label .. "'")
    local ok = compare("state render", track, input_frames(track), need("settings"),
                       tonumber(need("tolerance")))
    return ok and worst <= 1e-6
  end)
end

-- Our host's input: the session's input behind seconds of silence.
function steps.leadin()
  local sound = wav.read(need("input"))
  local lead = math.floor(tonumber(need("seconds")) * sound.rate + 0.5)
  wav.write(need("output"), sound, lead)
  say(string.format("INFO lead-in %d frames", lead))
  return true
end

-- How far two renders of ours are apart (the noise floor's share), frame for frame.
function steps.difference()
  local a, b = wav.read(need("a")), wav.read(need("b"))
  say(string.format("INFO difference %.6g", wav.difference(a, b)))
  return true
end

local run = steps[step]
if not run then error("unknown step '" .. tostring(step) .. "' (leadin, difference, create, render, reopen)", 0) end
local ok, result = pcall(run)
if not ok then
  say("FAIL " .. step .. ": " .. tostring(result))
elseif not result then
  say("INFO " .. step .. ": a check failed")
end
