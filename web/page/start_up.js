/* ================= start-up wiring ================= */
// The vendor scripts of the 3-D head, one after the other; a script that fails to load ends the
// chain (the head then reports that three.js did not load).
const VENDOR_SCRIPTS = ['/vendor/three.min.js', '/vendor/GLTFLoader.js'];
function loadScripts(srcs, done) {
  if (!srcs.length) { done(); return; }
  const el = document.createElement('script');
  el.src = srcs[0];
  el.onload = () => loadScripts(srcs.slice(1), done);
  el.onerror = () => done();
  document.head.appendChild(el);
}
// The boot starts with the script; the head's scripts load from the first frame on, so that its
// shaders can compile under the boot overlay; the rest of the wiring waits until the boot screen
// has been painted and shown, so that the user sees it at once.
boot();
requestAnimationFrame(() => loadScripts(VENDOR_SCRIPTS, () => { try { initHead(); } catch (e) {} }));
requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(function wire() {
  // 1. what loads while the script is read
  wireDevicePanels();
  wireSidePanels();
  wireCallBar();
  try { SFX.paint(); BGM.paint(); $('bgmVol').value = Math.round(100 * BGM.level()); } catch (e) {}
  claimMic();
  setInterval(queueTick, 500);
  setInterval(phraseTick, 700);
  setInterval(() => pageState('tick'), 10000);

  // 2. the chat bar and the dock buttons
  $('chatbar').addEventListener('submit', (ev) => {
    ev.preventDefault();
    const t = $('cmd').value.trim();
    $('cmd').value = '';
    if (t) runCommand(t);
  });
  document.querySelectorAll('#modes .mode').forEach((b) => b.addEventListener('click', () => setMode(b.dataset.mode)));
  $('expand').addEventListener('click', () => { document.body.classList.toggle('dockbig'); setTimeout(() => window.dispatchEvent(new Event('resize')), 60); });
  $('stopBtn').addEventListener('click', () => stopAll());
  $('sttBtn').addEventListener('click', () => { clearTimeout(sttRetry); sttRetry = null; setSTT(STT === 'sahi' ? 'tez' : 'sahi', false); });
  $('mic').addEventListener('click', () => {
    micDead = false; muted = false; recTries = 0;
    dropRecognition();
    setState('listen');
    said('Listening…');
    if (STT === 'tez') startVoice(); else { stopGeminiSTT(); startGeminiSTT(); }
  });

  // 3. panels remember whether they are open
  document.querySelectorAll('#side .sec').forEach((sec) => {
    const saved = store('vantorix.sec.' + sec.id);
    if (saved === '1' || saved === '0') sec.classList.toggle('open', saved === '1');
    sec.querySelector('h3').addEventListener('click', () => {
      sec.classList.toggle('open');
      store('vantorix.sec.' + sec.id, sec.classList.contains('open') ? '1' : '0');
    });
  });

  // 4. holo view
  $('hvBtn').addEventListener('click', () => holoViewSet(!holoViewOn()));
  document.addEventListener('keydown', (ev) => {
    if (ev.key !== 'h' && ev.key !== 'H') return;
    if (ev.ctrlKey || ev.altKey || ev.metaKey) return;
    const a = document.activeElement;
    if (a && (a.tagName === 'INPUT' || a.tagName === 'TEXTAREA' || a.tagName === 'SELECT' || a.isContentEditable)) return;
    holoViewSet(!holoViewOn());
  });
  holoViewSet(true);

  // 5. Escape stops everything, wherever the focus is
  document.addEventListener('keydown', (ev) => { if (ev.key === 'Escape') stopAll(); });

  // 6. clear chat
  $('clearChat').addEventListener('click', () => {
    CONSOLE_EL.textContent = '';
    fetch('/api/clear-chat', { method: 'POST' }).catch(() => {});
  });

  // 7. the mode in force at load
  setMode(MODE);

  // 8. setup state
  SETUP.check();

  // 9. header tabs and the laugh
  document.querySelectorAll('#tabs .tab').forEach((t) => t.addEventListener('click', () => {
    document.querySelectorAll('#tabs .tab').forEach((x) => x.classList.toggle('cur', x === t));
  }));
  $('face3d').addEventListener('click', () => laugh());

  // 10. the backdrop and the hologram (the head starts when three.js has loaded), the clock and the polls
  try { initOstrelBg(); } catch (e) {}
  try { initHoloHud(); } catch (e) {}
  clock();
  setInterval(clock, 1000);
  setInterval(() => { try { loadDevices(); } catch (e) {} }, 8000);
  try { loadBridge(); } catch (e) {}
  setInterval(() => { try { loadBridge(); } catch (e) {} }, 5000);
}, 0)));
