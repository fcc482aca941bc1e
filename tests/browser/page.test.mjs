// The page's browser tests, one suite after another in one process (each suite starts its own
// test server and browser). A single suite runs alone with: node --test suite_<name>.mjs
import './suite_source.mjs';
import './suite_logic.mjs';
import './suite_frame.mjs';
import './suite_conversation.mjs';
import './suite_mic.mjs';
import './suite_live.mjs';
import './suite_panels.mjs';
import './suite_call.mjs';
import './suite_scene.mjs';
import './suite_failures.mjs';
import './suite_fit.mjs';
import './suite_panel_routes.mjs';
import './suite_idle.mjs';
