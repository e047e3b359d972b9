-- Prints the drop counters once the end of the file is reached; the harness
-- reads them from stderr to tell whether every frame was shown. Output drops
-- are frame-drop-count (vo-drop-frame-count is its old name, not a second
-- counter); the decoder's are counted apart.
mp.observe_property("eof-reached", "bool", function(_, eof)
    if eof then
        io.stderr:write(string.format("bench-drops decoder=%s vo=%s\n",
            mp.get_property("decoder-frame-drop-count", "?"),
            mp.get_property("frame-drop-count", "?")))
        io.stderr:flush()
    end
end)
