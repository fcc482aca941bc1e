'use strict';
/* The page runs on one script thread: requests and timers interleave, and exclusion is by flags
   and generation counters. Side requests ignore their failures; user-facing failures become a
   chat line or the status line. */

const $ = (id) => document.getElementById(id);
const CONSOLE_EL = $('console');
const SAID_EL = $('said');
const nowMs = () => Date.now();
const REDUCED = (() => { try { return matchMedia('(prefers-reduced-motion: reduce)').matches; } catch (e) { return false; } })();
function store(key, value) { try { if (value === undefined) return localStorage.getItem(key); localStorage.setItem(key, value); } catch (e) {} return null; }
function esc(s) { return String(s == null ? '' : s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;'); }
// An answer other than 2xx is a failure, never data: an error body such as {"detail": ...} would
// otherwise be painted as a device list or a status.
async function answer(r) {
  if (!r.ok) throw new Error('HTTP ' + r.status);
  return r.json();
}
async function getJson(path) { return answer(await fetch(path)); }
async function post(path, body) {
  return answer(await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body || {}) }));
}
function rms(block) { let s = 0; for (let i = 0; i < block.length; i++) s += block[i] * block[i]; return block.length ? Math.sqrt(s / block.length) : 0; }
