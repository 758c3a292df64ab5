-- Runs in Ardour's headless Lua session runner (luasession):
--
--   luasession play_through_plugin.lua SESSION_DIR OUT_DIR SECONDS FORMAT=NAME... play STEP...
--
-- Builds one mono track per FORMAT=NAME (FORMAT VST3 or LV2, NAME the
-- plug-in's name in Ardour's scan) whose processors are, in order: "hv test
-- noise" (white noise from the transport position), "hv test capture" (the
-- input), the plug-in, "hv test capture" (the output); the Lua DSP scripts
-- sit in the configuration's scripts folder. Each STEP is a Cutoff in Hz, or
-- preset=LABEL for the plug-in's preset of that label, loaded by Ardour. For
-- each STEP i it sets every track's plug-in, lets it settle in silence,
-- plays SECONDS of the session in real time and writes what the captures
-- kept to OUT_DIR/FORMAT-i-input.wav and OUT_DIR/FORMAT-i.wav (mono, 32-bit
-- float). Nothing is recorded and nothing is exported: in Ardour 7.3 both
-- race between threads on a busy machine, playing does not.
--
-- The "None (Dummy)" backend runs the session without a sound card.

local function say(...)
  io.stderr:write("[ardour] ", table.concat({...}, " "), "\n")
end

local session_dir, out_dir, seconds = arg[1], arg[2], tonumber(arg[3])
local plugins, steps = {}, {}
local i = 4
while arg[i] and arg[i] ~= "play" do
  local format, name = arg[i]:match("^(%w+)=(.+)$")
  assert(format and ARDOUR.PluginType[format], "not FORMAT=NAME: " .. arg[i])
  plugins[#plugins + 1] = { format = format, name = name }
  i = i + 1
end
for j = i + 1, #arg do steps[#steps + 1] = arg[j] end
assert(seconds and #plugins > 0 and #steps > 0, "usage: SESSION_DIR OUT_DIR SECONDS FORMAT=NAME... play STEP...")

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy backend")
backend:set_device_name("Silence")
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

-- Only now, with a session, may plug-ins be looked up.
local rate = 48000
assert(create_session(session_dir, "hv", rate), "cannot create the session")

local function luaproc(name)
  return ARDOUR.LuaAPI.new_luaproc(Session, name), "Lua DSP script named '" .. name .. "'"
end
-- Each processor goes at the end of the ones before the fader.
local function insert(track, processor, what)
  assert(not processor:isnil(), "Ardour found no " .. what)
  assert(track:add_processor_by_index(processor, -1, nil, true), "cannot insert " .. what)
  return processor
end
for _, p in ipairs(plugins) do
  local track = Session:new_audio_track(1, 1, nil, 1, p.format, -1, ARDOUR.TrackMode.Normal, true):front()
  insert(track, luaproc("hv test noise"))
  p.input = insert(track, luaproc("hv test capture"))
  p.plugin = insert(track, ARDOUR.LuaAPI.new_plugin(Session, p.name, ARDOUR.PluginType[p.format], ""),
    p.format .. " plug-in named '" .. p.name .. "'")
  p.output = insert(track, luaproc("hv test capture"))
  say("track", p.format, "holds the noise, the captures and", p.name)
end

-- One second in, so that nothing starts at the session's very first sample.
local first = rate
local count = math.floor(seconds * rate)
local function shmem(capture)
  return capture:to_insert():plugin(0):to_luaproc():shmem()
end
for _, p in ipairs(plugins) do
  for _, capture in ipairs({ p.input, p.output }) do
    ARDOUR.LuaAPI.set_processor_param(capture, 0, first)
    ARDOUR.LuaAPI.set_processor_param(capture, 1, count)
  end
end

-- A mono WAV file of 32-bit floats, from a capture's shared memory.
local function write_wav(path, capture)
  local shm = shmem(capture)
  local kept = shm:atomic_get_int(0)
  assert(kept == count, path .. ": the capture kept " .. kept .. " of " .. count .. " samples")
  local samples = shm:to_float(1):array()
  local data = {}
  for i = 1, count do data[i] = string.pack("<f", samples[i]) end
  local bytes = count * 4
  local file = assert(io.open(path, "wb"))
  file:write(string.pack("<c4I4c4c4I4I2I2I4I4I2I2c4I4", "RIFF", 36 + bytes, "WAVE",
    "fmt ", 16, 3, 1, rate, rate * 4, 4, 32, "data", bytes))
  file:write(table.concat(data))
  file:close()
end

local function wait_for(what, done)
  for _ = 1, 600 do
    if done() then return end
    ARDOUR.LuaAPI.usleep(50000)
  end
  error("Ardour did not " .. what .. " within 30 s")
end

-- Ardour takes VST 3 parameter values in plain units here (Hz), converts them
-- with the controller and keeps the normalized value in single precision;
-- an LV2 control port gets the value itself. While the transport stands the
-- noise is silence: half a second of it lets the plug-in settle on the new
-- value with an empty filter memory.
local function apply(p, step)
  local label = step:match("^preset=(.+)$")
  if label then
    local plugin = p.plugin:to_insert():plugin(0)
    local preset = plugin:preset_by_label(label)
    assert(preset and preset.valid, p.format .. ": Ardour lists no preset '" .. label .. "'")
    assert(plugin:load_preset(preset), p.format .. ": Ardour cannot load the preset '" .. label .. "'")
  else
    local hz = assert(tonumber(step), "not a Cutoff in Hz: " .. step)
    assert(ARDOUR.LuaAPI.set_processor_param(p.plugin, 0, hz), p.format .. ": cannot set parameter 0 to " .. hz)
  end
end

for i, step in ipairs(steps) do
  Session:request_locate(first, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  wait_for("locate", function () return Session:transport_sample() == first and not Session:transport_rolling() end)
  for _, p in ipairs(plugins) do
    shmem(p.input):atomic_set_int(0, 0)
    shmem(p.output):atomic_set_int(0, 0)
    apply(p, step)
  end
  ARDOUR.LuaAPI.usleep(500000)
  for _, p in ipairs(plugins) do
    say(p.format, "parameter 0 now", tostring(ARDOUR.LuaAPI.get_processor_param(p.plugin, 0)))
  end
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  wait_for("play", function () return Session:transport_sample() >= first + count + rate // 10 end)
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  wait_for("stop", function () return not Session:transport_rolling() end)
  for _, p in ipairs(plugins) do
    write_wav(out_dir .. "/" .. p.format .. "-" .. i .. "-input.wav", p.input)
    write_wav(out_dir .. "/" .. p.format .. "-" .. i .. ".wav", p.output)
  end
  say("played and kept", tostring(count), "samples of", step)
end
close_session()
