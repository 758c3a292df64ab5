-- Runs in Ardour's headless Lua session runner (ardour7-lua):
--
--   ardour7-lua export_through_plugin.lua SESSION_DIR OUT_DIR PLUGIN_NAME PRESET_ID SECONDS CUTOFF...
--
-- Builds a mono track whose first processor, the Lua DSP script "hv test
-- noise" (hv_test_noise.lua, in the configuration's scripts folder), makes
-- white noise from the transport position, followed by the VST 3 plug-in
-- PLUGIN_NAME. It exports SECONDS of the session once per CUTOFF (Hz) with
-- the plug-in active, to OUT_DIR/cut<i>/, and once with the plug-in
-- deactivated, to OUT_DIR/input/: the exact input the plug-in saw. PRESET_ID
-- names an export preset (32-bit float WAV). Nothing is recorded.
--
-- The "None (Dummy)" backend is picked here: left to its default, Ardour
-- starts exports with 272 samples of silence. The track is mono, so it feeds
-- the left channel of the master bus; the right one stays silent.

local function say(...)
  io.stderr:write("[ardour] ", table.concat({...}, " "), "\n")
end

local session_dir, out_dir, plugin_name, preset_id, seconds = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])
local cutoffs = {}
for i = 6, #arg do cutoffs[#cutoffs + 1] = tonumber(arg[i]) end
assert(seconds and #cutoffs > 0, "usage: SESSION_DIR OUT_DIR PLUGIN_NAME PRESET_ID SECONDS CUTOFF...")

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy backend")
backend:set_device_name("Silence")
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

-- Only now, with a session, may plug-ins be looked up.
assert(create_session(session_dir, "hv", 48000), "cannot create the session")
Session:cfg():set_native_file_data_format(ARDOUR.SampleFormat.Float)
Session:cfg():set_native_file_header_format(ARDOUR.HeaderFormat.WAVE)

local track = Session:new_audio_track(1, 1, nil, 1, "noise", -1, ARDOUR.TrackMode.Normal, true):front()
local noise = ARDOUR.LuaAPI.new_luaproc(Session, "hv test noise")
assert(not noise:isnil(), "Ardour found no Lua DSP script named 'hv test noise'")
assert(track:add_processor_by_index(noise, 0, nil, true), "cannot insert the noise")
local plugin = ARDOUR.LuaAPI.new_plugin(Session, plugin_name, ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "Ardour's scan cache has no VST 3 named '" .. plugin_name .. "'")
assert(track:add_processor_by_index(plugin, 1, nil, true), "cannot insert the plug-in")
say("inserted the noise and", plugin_name)

-- One second in, so that no export starts at the session's very first sample.
local first = Session:nominal_sample_rate()
local last = first + math.floor(seconds * Session:nominal_sample_rate())

local function export(name)
  local folder = out_dir .. "/" .. name
  os.execute("mkdir -p '" .. folder .. "'")
  local e = Session:simple_export()
  e:set_name(name)
  e:set_folder(folder)
  e:set_range(first, last)
  assert(e:set_preset(preset_id), "no export preset " .. preset_id)
  assert(e:run_export(), "export " .. name .. " failed")
  say("exported", name)
end

-- Ardour takes VST 3 parameter values in plain units here (Hz), converts them
-- with the controller and keeps the normalized value in single precision.
-- Each value gets half a second of silence to settle before the export.
for i, hz in ipairs(cutoffs) do
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, hz), "cannot set parameter 0 to " .. hz)
  ARDOUR.LuaAPI.usleep(500000)
  say("parameter 0 now", tostring(ARDOUR.LuaAPI.get_processor_param(plugin, 0)))
  export("cut" .. i)
end
plugin:deactivate()
ARDOUR.LuaAPI.usleep(200000)
export("input")
close_session()
