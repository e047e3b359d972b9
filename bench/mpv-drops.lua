-- Prints the drop counters at the end of the file and again when mpv is told
-- to quit; the harness reads the last line from stderr to tell whether every
-- frame was shown, also when it stops the player before the end. Output
-- drops are frame-drop-count (vo-drop-frame-count is its old name, not a
-- second counter); the decoder's are counted apart. At shutdown the file is
-- already unloaded, so the last values seen while it played are kept.
local last = { decoder = "?", vo = "?" }
local function keep(key)
    return function(_, value)
        if value ~= nil then last[key] = string.format("%d", value) end
    end
end
mp.observe_property("decoder-frame-drop-count", "number", keep("decoder"))
mp.observe_property("frame-drop-count", "number", keep("vo"))
local function report()
    io.stderr:write(string.format("bench-drops decoder=%s vo=%s\n", last.decoder, last.vo))
    io.stderr:flush()
end
mp.observe_property("eof-reached", "bool", function(_, eof)
    if eof then report() end
end)
mp.register_event("shutdown", report)
