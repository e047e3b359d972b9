-- Prints the drop counters once the end of the file is reached; the harness
-- reads them from stderr to tell whether every frame was shown.
mp.observe_property("eof-reached", "bool", function(_, eof)
    if eof then
        io.stderr:write(string.format("bench-drops decoder=%s vo=%s\n",
            mp.get_property("frame-drop-count", "?"),
            mp.get_property("vo-drop-frame-count", "?")))
        io.stderr:flush()
    end
end)
