-- Runs in Ardour's headless Lua session runner (luasession):
--
--   luasession play_through_plugin.lua SESSION_DIR OUT_DIR PLUGIN_NAME SECONDS CUTOFF...
--
-- Builds a mono track whose processors are, in order: "hv test noise"
-- (white noise from the transport position), "hv test capture" (the input),
-- the VST 3 plug-in PLUGIN_NAME, "hv test capture" (the output); the Lua DSP
-- scripts sit in the configuration's scripts folder. For each CUTOFF (Hz)
-- it sets the plug-in, lets it settle in silence, plays SECONDS of the
-- session in real time and writes what the two captures kept to
-- OUT_DIR/input<i>.wav and OUT_DIR/cut<i>.wav (mono, 32-bit float).
-- Nothing is recorded and nothing is exported: in Ardour 7.3 both race
-- between threads on a busy machine, playing does not.
--
-- The "None (Dummy)" backend runs the session without a sound card.

local function say(...)
  io.stderr:write("[ardour] ", table.concat({...}, " "), "\n")
end

local session_dir, out_dir, plugin_name, seconds = arg[1], arg[2], arg[3], tonumber(arg[4])
local cutoffs = {}
for i = 5, #arg do cutoffs[#cutoffs + 1] = tonumber(arg[i]) end
assert(seconds and #cutoffs > 0, "usage: SESSION_DIR OUT_DIR PLUGIN_NAME SECONDS CUTOFF...")

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy backend")
backend:set_device_name("Silence")
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

-- Only now, with a session, may plug-ins be looked up.
local rate = 48000
assert(create_session(session_dir, "hv", rate), "cannot create the session")

local track = Session:new_audio_track(1, 1, nil, 1, "noise", -1, ARDOUR.TrackMode.Normal, true):front()
local function insert(processor, what)
  assert(not processor:isnil(), "Ardour found no " .. what)
  assert(track:add_processor_by_index(processor, -1, nil, true), "cannot insert " .. what)
  return processor
end
local function luaproc(name)
  return insert(ARDOUR.LuaAPI.new_luaproc(Session, name), "Lua DSP script named '" .. name .. "'")
end
-- Inserted one after the other, each at the end of the processors before
-- the fader.
local noise = luaproc("hv test noise")
local input = luaproc("hv test capture")
local plugin = insert(ARDOUR.LuaAPI.new_plugin(Session, plugin_name, ARDOUR.PluginType.VST3, ""),
  "VST 3 named '" .. plugin_name .. "' in the scan cache")
local output = luaproc("hv test capture")
say("inserted the noise, the captures and", plugin_name)

-- One second in, so that nothing starts at the session's very first sample.
local first = rate
local count = math.floor(seconds * rate)
for _, capture in ipairs({ input, output }) do
  ARDOUR.LuaAPI.set_processor_param(capture, 0, first)
  ARDOUR.LuaAPI.set_processor_param(capture, 1, count)
end

-- A mono WAV file of 32-bit floats, from a capture's shared memory.
local function write_wav(path, capture)
  local shm = capture:to_insert():plugin(0):to_luaproc():shmem()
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
-- with the controller and keeps the normalized value in single precision.
-- While the transport stands the noise is silence: half a second of it lets
-- the plug-in settle on the new value with an empty filter memory.
for i, hz in ipairs(cutoffs) do
  Session:request_locate(first, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  wait_for("locate", function () return Session:transport_sample() == first and not Session:transport_rolling() end)
  for _, capture in ipairs({ input, output }) do
    capture:to_insert():plugin(0):to_luaproc():shmem():atomic_set_int(0, 0)
  end
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, hz), "cannot set parameter 0 to " .. hz)
  ARDOUR.LuaAPI.usleep(500000)
  say("parameter 0 now", tostring(ARDOUR.LuaAPI.get_processor_param(plugin, 0)))
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  wait_for("play", function () return Session:transport_sample() >= first + count + rate // 10 end)
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  wait_for("stop", function () return not Session:transport_rolling() end)
  write_wav(out_dir .. "/input" .. i .. ".wav", input)
  write_wav(out_dir .. "/cut" .. i .. ".wav", output)
  say("played and kept", tostring(count), "samples at", tostring(hz), "Hz")
end
close_session()
