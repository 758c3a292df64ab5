-- An Ardour Lua DSP processor for the Ardour stage: it passes its input on
-- untouched and keeps a copy of the samples at the transport positions
-- First .. First + Count - 1 in its shared memory, where the session script
-- reads them after the transport stops. Word 0 counts the samples kept;
-- the samples follow from word 1. Nothing is exported: Ardour 7.3's export
-- corrupts its heap now and then when the machine is busy, a plain roll
-- does not.
ardour {
  ["type"] = "dsp",
  name = "hv test capture",
  category = "Utility",
  license = "ISC",
  author = "Kelvaron",
  description = "Keeps a copy of its input at a range of transport positions"
}

local capacity = 1048576

function dsp_ioconfig ()
  return { { audio_in = 1, audio_out = 1 } }
end

function dsp_params ()
  return {
    { ["type"] = "input", name = "First", min = 0, max = 16777216, default = 0, integer = true },
    { ["type"] = "input", name = "Count", min = 0, max = capacity, default = 0, integer = true },
  }
end

function dsp_init (rate)
  self:shmem():allocate(1 + capacity)
  self:shmem():clear()
end

function dsp_run (ins, outs, n_samples)
  if ins[1] ~= outs[1] then ARDOUR.DSP.copy_vector(outs[1], ins[1], n_samples) end
  if not Session:transport_rolling() then return end
  local ctrl = CtrlPorts:array()
  local first, count = math.floor(ctrl[1]), math.floor(ctrl[2])
  local kept = self:shmem():to_float(1):array()
  local input = ins[1]:array()
  local position = Session:transport_sample()
  local filled = self:shmem():atomic_get_int(0)
  for i = 1, n_samples do
    local index = position + i - 1 - first
    if index >= 0 and index < count then
      kept[index + 1] = input[i]
      filled = math.max(filled, index + 1)
    end
  end
  self:shmem():atomic_set_int(0, filled)
end
