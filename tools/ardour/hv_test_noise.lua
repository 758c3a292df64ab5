-- An Ardour Lua DSP processor for the Ardour stage: it replaces its input
-- with white noise that is a pure function of the transport position, so
-- every export of one range sees the same samples, and no recording (whose
-- capture code is racy in Ardour 7.3) is needed to get noise into a track.
-- Each sample is an integer hash of its position, scaled to [-0.5, 0.5) in
-- steps of 2^-16: exact in single precision. While the transport stands it
-- gives silence, as a track's input would: Ardour does not reset plug-ins
-- when an export starts, so what they saw before must leave no memory.
ardour {
  ["type"] = "dsp",
  name = "hv test noise",
  category = "Utility",
  license = "ISC",
  author = "Kelvaron",
  description = "White noise from the transport position, in place of the input"
}

function dsp_ioconfig ()
  return { { audio_in = 1, audio_out = 1 } }
end

function dsp_run (ins, outs, n_samples)
  local out = outs[1]:array()
  if not Session:transport_rolling() then
    for i = 1, n_samples do out[i] = 0 end
    return
  end
  local first = Session:transport_sample()
  for i = 1, n_samples do
    local h = ((first + i - 1) * 0x9E3779B1 + 0x7F4A7C15) & 0xFFFFFFFF
    h = ((h ~ (h >> 15)) * 0x2C1B3C6D) & 0xFFFFFFFF
    h = ((h ~ (h >> 12)) * 0x297A2D39) & 0xFFFFFFFF
    h = h ~ (h >> 15)
    out[i] = ((h & 0xFFFF) - 32768) / 65536.0
  end
end
