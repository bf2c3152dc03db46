-- Session round trip of one Linux VST instrument in Ardour 7, run by ardour7-lua (luasession)
-- on the "None (Dummy)" backend. session.sh prepares the folders and the plug-in cache and runs
-- this script in fresh processes, one per step:
--   create:        new session with one MIDI track holding the plug-in, a MIDI region (A4 alone,
--                  then a C major chord) recorded and edited while the engine runs the plug-in,
--                  one plug-in parameter set; saves, closes.
--   reopen NAME:   loads the saved session, checks that the plug-in, its parameter and the notes
--                  came back, renders the track to NAME-<channel>.wav, saves again.
-- Rendering happens only right after loading: edits made in the same process reach what a
-- render reads only some time later, from Ardour's butler thread.
--
-- arg[1] create|reopen   arg[2] session folder (must not exist for create)
-- arg[3] plug-in name as Ardour lists it   arg[4] folder for the rendered WAVs
-- arg[5] parameter index   arg[6] parameter value (0..1)   arg[7] the only LXVST folder
-- arg[8] render name (reopen only)
-- Prints "RESULT: PASS" or "RESULT: FAIL (n)" and fails the script on any fault.

local mode         = arg[1]
local session_dir  = arg[2]
local plugin_name  = arg[3]
local out_dir      = arg[4]
local param_index  = tonumber(arg[5] or "")
local param_value  = tonumber(arg[6] or "")
local plugin_dir   = arg[7]
local render_name  = arg[8]

local SESSION_NAME = "quorx_ardour_test"
local TRACK_NAME   = "Synth"
local RATE         = 48000
local TOLERANCE    = 1e-3          -- parameter read-back, normalised units
-- Notes as {MIDI note, start s, end s}. The lead-in before the first one must stay silent.
local NOTES        = { { 69, 0.5, 1.5 }, { 60, 1.75, 2.75 }, { 64, 1.75, 2.75 }, { 67, 1.75, 2.75 } }
local VELOCITY     = 100
local REGION_END   = 3.5           -- s
local RENDER_END   = 4.0           -- s, leaves room for the release

local failures = {}
-- Flushed at once: a crash in Ardour must not swallow what came before it.
local function say(msg) print(msg); io.stdout:flush() end
local function fail(msg) failures[#failures + 1] = msg; say("FAIL: " .. msg) end
local function info(msg) say("INFO: " .. msg) end

if not ((mode == "create" or (mode == "reopen" and render_name)) and session_dir and plugin_name
		and out_dir and param_index and param_value and plugin_dir) then
	print("RESULT: FAIL bad arguments")
	error("usage: ardour7-lua session_test.lua create|reopen SESSION_DIR PLUGIN_NAME OUT_DIR PARAM_INDEX PARAM_VALUE PLUGIN_DIR [RENDER_NAME]")
end

local function seconds_to_samples(s) return math.floor(s * RATE + 0.5) end

local function wait_for(what, timeout_s, predicate)
	local t = 0
	while not predicate() do
		if t >= timeout_s then
			fail("timed out waiting for " .. what)
			return false
		end
		sleep(0.05)
		t = t + 0.05
	end
	return true
end

local function lxvst_plugins()
	local list = {}
	for p in ARDOUR.LuaAPI.list_plugins():iter() do
		if p.type == ARDOUR.PluginType.LXVST then list[#list + 1] = p end
	end
	return list
end

local function find_plugin_info()
	local match = nil
	for _, p in ipairs(lxvst_plugins()) do
		info(string.format("Ardour lists LXVST '%s' id %s by '%s', %d in / %d out, instrument %s, %s",
			p.name, p.unique_id, p.creator, p.n_inputs:n_audio(), p.n_outputs:n_audio(),
			tostring(p:is_instrument()), p.path))
		if string.sub(p.path, 1, #plugin_dir + 1) ~= plugin_dir .. "/" then
			fail("Ardour found a plug-in outside " .. plugin_dir .. ": " .. p.path)
		end
		if p.name == plugin_name and not match then match = p end
	end
	return match
end

local function the_track()
	local route = Session:route_by_name(TRACK_NAME)
	if route:isnil() then return nil end
	local track = route:to_track()
	if track:isnil() then return nil end
	return track
end

-- The plug-in insert of the track, checked to be ours.
local function the_insert(track, expected_id)
	local proc = track:nth_plugin(0)
	if proc:isnil() then
		fail("track '" .. TRACK_NAME .. "' holds no plug-in")
		return nil
	end
	local insert = proc:to_insert()
	if insert:isnil() then
		fail("first processor of the track is no plug-in insert")
		return nil
	end
	local plugin = insert:plugin(0)
	if plugin:name() ~= plugin_name then
		fail(string.format("track holds '%s', wanted '%s'", plugin:name(), plugin_name))
	end
	if expected_id and plugin:unique_id() ~= expected_id then
		fail(string.format("plug-in unique id %s, wanted %s", plugin:unique_id(), expected_id))
	end
	if not track:nth_plugin(1):isnil() then
		fail("track holds more than one plug-in")
	end
	return insert, proc
end

-- Ardour 7's Lua API cannot create a MIDI region from nothing, so record a short take from the
-- virtual keyboard port; its notes are replaced afterwards.
local function record_take(track)
	local port = Session:engine():get_port_by_name("x-virtual-keyboard")
	if port:isnil() or port:to_asyncmidiport():isnil() then
		fail("no virtual keyboard MIDI port to record from")
		return nil
	end
	local vk = port:to_asyncmidiport()
	local input = track:input()
	input:disconnect_all(nil)
	if input:connect(input:nth(0), vk:name(), nil) ~= 0 then
		fail("cannot connect " .. vk:name() .. " to the track input")
		return nil
	end
	local parser = ARDOUR.RawMidiParser()
	local function send(bytes)
		for _, b in ipairs(bytes) do
			if parser:process_byte(b) then vk:write(parser:midi_buffer(), parser:buffer_size(), 0) end
		end
	end

	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	if not wait_for("recording to start", 10, function() return Session:actively_recording() end) then
		return nil
	end
	sleep(0.2)
	send({ 0x90, 69, VELOCITY })
	sleep(0.2)
	send({ 0x80, 69, 0 })
	sleep(0.2)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait_for("the transport to stop", 10, function() return not Session:transport_rolling() end)

	-- The butler thread finishes the capture after the transport stops; disarming before it is
	-- done races with it (Ardour 7.3 then throws from DiskWriter::finish_capture or makes two
	-- takes). Wait for the take, then give the butler time to finish with it.
	local playlist = track:playlist()
	local region = nil
	wait_for("the recorded take", 10, function()
		for r in playlist:region_list():iter() do region = r; break end
		return region ~= nil
	end)
	sleep(0.5)
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	Session:disable_record(false, false)
	input:disconnect_all(nil)
	if not region then return nil end
	local extra = {}
	for r in playlist:region_list():iter() do
		if r:to_stateful():id():to_s() ~= region:to_stateful():id():to_s() then extra[#extra + 1] = r end
	end
	for _, r in ipairs(extra) do
		info("removing an extra take '" .. r:name() .. "' from the playlist")
		playlist:remove_region(r)
	end
	return region
end

-- Times in beats from the region start, as Ardour's "beats:ticks".
local function beats_at(s)
	return Temporal.TempoMap.read():quarters_at(Temporal.timepos_t(seconds_to_samples(s)))
end

local function write_notes(region)
	local midi_region = region:to_midiregion()
	if midi_region:isnil() then
		fail("recorded region is not a MIDI region")
		return false
	end
	local model = midi_region:midi_source(0):model()
	local cmd = model:new_note_diff_command("test notes")
	for n in ARDOUR.LuaAPI.note_list(model):iter() do cmd:remove(n) end
	-- Channel 0 (MIDI channel 1: channels count from 0 here), the channel an instrument's
	-- keyboard zones listen on by default.
	for _, n in ipairs(NOTES) do
		cmd:add(ARDOUR.LuaAPI.new_noteptr(0, beats_at(n[2]), beats_at(n[3]) - beats_at(n[2]), n[1], VELOCITY))
	end
	model:apply_command(Session, cmd)
	region:set_initial_position(Temporal.timepos_t(0))
	region:set_length(Temporal.timecnt_t(seconds_to_samples(REGION_END)))
	return true
end

-- The track's regions and their notes, as sorted "note@start" strings.
local function note_summary(track)
	local regions, notes = 0, {}
	for r in track:playlist():region_list():iter() do
		regions = regions + 1
		if r:position():samples() ~= 0 or r:length():samples() ~= seconds_to_samples(REGION_END) then
			fail(string.format("region '%s' spans %d+%d samples, wanted 0+%d", r:name(),
				r:position():samples(), r:length():samples(), seconds_to_samples(REGION_END)))
		end
		for n in ARDOUR.LuaAPI.note_list(r:to_midiregion():midi_source(0):model()):iter() do
			notes[#notes + 1] = string.format("%d@%s", n:note(), tostring(n:time()))
		end
	end
	table.sort(notes)
	return regions, table.concat(notes, " ")
end

local function expected_notes()
	local notes = {}
	for _, n in ipairs(NOTES) do notes[#notes + 1] = string.format("%d@%s", n[1], tostring(beats_at(n[2]))) end
	table.sort(notes)
	return table.concat(notes, " ")
end

local function copy_file(from, to)
	local src = io.open(from, "rb")
	if not src then return false end
	local data = src:read("a")
	src:close()
	local dst = io.open(to, "wb")
	if not dst then return false end
	dst:write(data)
	dst:close()
	return true
end

-- Renders the track through its plug-in ("bounce with processing", offline in this thread, in
-- blocks of up to 8192 samples) from 0 to RENDER_END, and copies the session's float WAV of
-- each channel to OUT_DIR/<name>-<n>.wav. Not Ardour 7.3's export: it (Lua's simple_export and
-- ardour7-export alike) races between its process and main threads and frees memory twice in
-- about one run in four, even with no plug-in at all; bouncing does not.
local function render_wav(track, name)
	local t0 = ARDOUR.LuaAPI.monotonic_time()
	local region = track:bounce_range(0, seconds_to_samples(RENDER_END), ARDOUR.InterThreadInfo(),
		track:main_outs(), false, name)
	if region:isnil() then
		fail("rendering " .. name .. " failed")
		return
	end
	local channels = region:to_audioregion():n_channels()
	if channels < 1 then
		fail("rendering " .. name .. " produced no audio channel")
		return
	end
	for c = 0, channels - 1 do
		local path = region:source(c):to_filesource():path()
		local out = string.format("%s/%s-%d.wav", out_dir, name, c + 1)
		if not copy_file(path, out) then
			fail("cannot copy " .. path .. " to " .. out)
		end
	end
	info(string.format("rendered %d channel(s) of '%s' to %s/%s-N.wav in %.2f s", channels,
		track:name(), out_dir, name, (ARDOUR.LuaAPI.monotonic_time() - t0) / 1e6))
end

local function read_param(insert, proc)
	local control = ARDOUR.LuaAPI.get_processor_param(proc, param_index, false)
	local plugin = ARDOUR.LuaAPI.get_plugin_insert_param(insert, param_index, false)
	return control, plugin
end

local function create_phase()
	local s = create_session(session_dir, SESSION_NAME, RATE)
	if not s then
		fail("cannot create session in " .. session_dir)
		return
	end
	-- Plug-in discovery at session creation used the search path below and the scanner's cache.
	info("plugin-path-lxvst = " .. ARDOUR.config():get_plugin_path_lxvst())
	local pinfo = find_plugin_info()
	if not pinfo then
		fail("Ardour does not list an LXVST plug-in named '" .. plugin_name .. "'")
		return
	end
	if not pinfo:is_instrument() then fail("Ardour does not take '" .. plugin_name .. "' for an instrument") end

	-- As many track outputs as the plug-in has, so that a multi-output build renders them all;
	-- strict I/O would narrow a multi-output instrument to the first pair. No input
	-- auto-connection: Ardour 7.3's auto-connect thread then races with the new track's port
	-- registration ("Port already exists") when the plug-in instantiates quickly.
	local outputs = math.max(2, pinfo.n_outputs:n_audio())
	local tracks = Session:new_midi_track(
		ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), outputs),
		outputs <= 2, pinfo, nil, nil, 1, TRACK_NAME, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false)
	if tracks:size() ~= 1 then
		fail("cannot add a MIDI track with '" .. plugin_name .. "'")
		return
	end
	local track = the_track()
	if not track then
		fail("new track '" .. TRACK_NAME .. "' not found")
		return
	end
	local insert, proc = the_insert(track, pinfo.unique_id)
	if not insert then return end
	local plugin = insert:plugin(0)
	info(string.format("track '%s' holds '%s' by '%s' with %d parameters, %d audio outputs in use",
		track:name(), plugin:name(), plugin:maker(), plugin:parameter_count(), insert:output_streams():n_audio()))
	if insert:output_streams():n_audio() ~= pinfo.n_outputs:n_audio() then
		fail(string.format("Ardour uses %d of the plug-in's %d outputs", insert:output_streams():n_audio(),
			pinfo.n_outputs:n_audio()))
	end

	if param_index < 0 or param_index >= plugin:parameter_count() then
		fail(string.format("parameter index %d out of range (0..%d)", param_index, plugin:parameter_count() - 1))
		return
	end
	local _, before = read_param(insert, proc)
	if math.abs(before - param_value) < 10 * TOLERANCE then
		fail(string.format("parameter %d already holds %.4f: choose a value away from its default", param_index, before))
	end
	if not ARDOUR.LuaAPI.set_processor_param(proc, param_index, param_value) then
		fail("cannot set parameter " .. param_index)
	end
	local control, value = read_param(insert, proc)
	info(string.format("parameter %d '%s': %.4f -> control %.4f, plug-in %.4f",
		param_index, plugin:parameter_label(param_index), before, control, value))
	if math.abs(value - param_value) > TOLERANCE then
		fail(string.format("plug-in reports %.4f for parameter %d right after setting %.4f", value, param_index, param_value))
	end

	local region = record_take(track)
	if not region then
		fail("no MIDI region recorded")
		return
	end
	if not write_notes(region) then return end
	local regions, notes = note_summary(track)
	info(string.format("%d region(s), notes %s", regions, notes))
	if notes ~= expected_notes() then fail("notes written: " .. notes .. ", wanted " .. expected_notes()) end

	if Session:save_state("", false, false, false, false, false) ~= 0 then
		fail("cannot save the session")
	end
end

local function reopen_phase()
	local s = load_session(session_dir, SESSION_NAME)
	if not s then
		fail("cannot reopen the saved session")
		return
	end
	local pinfo = find_plugin_info()
	if not pinfo then
		fail("Ardour does not list an LXVST plug-in named '" .. plugin_name .. "' after reopening")
		return
	end
	local track = the_track()
	if not track then
		fail("track '" .. TRACK_NAME .. "' missing after reopening")
		return
	end
	local insert, proc = the_insert(track, pinfo.unique_id)
	if not insert then
		fail("plug-in not restored")
		return
	end
	local plugin = insert:plugin(0)
	local control, value = read_param(insert, proc)
	info(string.format("reopened: '%s' parameter %d control %.4f, plug-in %.4f (set %.4f)",
		plugin:name(), param_index, control, value, param_value))
	if math.abs(value - param_value) > TOLERANCE then
		fail(string.format("plug-in parameter %d restored as %.4f, saved %.4f", param_index, value, param_value))
	end
	if math.abs(control - param_value) > TOLERANCE then
		fail(string.format("Ardour's control of parameter %d restored as %.4f, saved %.4f", param_index, control, param_value))
	end
	local regions, notes = note_summary(track)
	info(string.format("reopened: %d region(s), notes %s", regions, notes))
	if regions ~= 1 then fail(string.format("%d MIDI regions after reopening, wanted 1", regions)) end
	if notes ~= expected_notes() then fail("notes after reopening: " .. notes .. ", wanted " .. expected_notes()) end
	render_wav(track, render_name)
	-- A restored instance must save its state again, for the next reopen.
	if Session:save_state("", false, false, false, false, false) ~= 0 then
		fail("cannot save the reopened session")
	end
end

-- Every reference into the session must be gone before it is deleted, or teardown double-frees.
local function run_phase(name, phase)
	local ok, err = pcall(phase)
	if not ok then fail(name .. ": Lua error: " .. tostring(err)) end
	collectgarbage()
	collectgarbage()
	if Session then close_session() end
	collectgarbage()
	info(name .. " phase done, session closed")
end

-- Discovery happens when the session is created; point it at the given folder only.
ARDOUR.config():set_plugin_path_lxvst(plugin_dir)
ARDOUR.config():set_plugin_path_vst("")
run_phase(mode, mode == "create" and create_phase or reopen_phase)

if #failures == 0 then
	say("RESULT: PASS")
else
	say(string.format("RESULT: FAIL (%d)", #failures))
	error("session round trip failed")
end
