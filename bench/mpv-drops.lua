-- Prints the drop counters at the end of the file and again when mpv is told
-- to quit; the harness reads the last line from stderr to tell whether every
-- frame was shown, also when it stops the player before the end. Output
-- drops are frame-drop-count (vo-drop-frame-count is its old name, not a
-- second counter); the decoder's are counted apart. At shutdown the file is
-- already unloaded, so the last values seen while it played are kept; so is
-- the picture's decoder ("no" for software, else the chip's method).
local last = { decoder = "?", vo = "?", hwdec = "?" }
local function keep(key)
    return function(_, value)
        if value ~= nil then last[key] = string.format("%d", value) end
    end
end
mp.observe_property("decoder-frame-drop-count", "number", keep("decoder"))
mp.observe_property("frame-drop-count", "number", keep("vo"))
mp.observe_property("hwdec-current", "string", function(_, value)
    if value ~= nil and value ~= "" then last.hwdec = value end
end)
local function report()
    io.stderr:write(string.format("bench-drops decoder=%s vo=%s hwdec=%s\n", last.decoder, last.vo, last.hwdec))
    io.stderr:flush()
end
mp.observe_property("eof-reached", "bool", function(_, eof)
    if eof then report() end
end)
mp.register_event("shutdown", report)
