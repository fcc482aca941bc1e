/* ================= voice, microphone, smart-home and teaching panels ================= */
function vnote(text, bad) { const n = $('voiceNote'); n.textContent = text || ''; n.className = 'note' + (bad ? ' bad' : text ? ' good' : ''); }
function hnote(text, bad) { const n = $('homeNote'); n.textContent = text || ''; n.className = 'note' + (bad ? ' bad' : text ? ' good' : ''); }
function tnote(text, cls) { const n = $('trainNote'); n.textContent = text || ''; n.className = 'note' + (cls ? ' ' + cls : ''); }
function errText(e) { return e && e.message ? e.message : String(e); }

// A confirmation is spoken in the new voice, or only shown while the live session talks.
function confirmLine(text) {
  if (!text) return;
  if (MODE === 'live') log('ostrel', text);
  else speak(text);
}

async function loadVoices() {
  const pick = $('voicePick');
  try {
    const j = await getJson('/api/tts-voice');
    let h = '';
    for (const o of j.options || []) h += '<option value="' + esc(o.key) + '"' + (o.on ? ' selected' : '') + '>Voice: ' + esc(o.label) + '</option>';
    if (j.current === 'custom') h += '<option value="" selected>Voice: ' + esc(j.label) + '</option>';
    pick.innerHTML = h;
    if (typeof j.robot === 'boolean') VOICE_FX.robot = j.robot;
    if (typeof j.female === 'boolean') VOICE_FX.female = j.female;
  } catch (e) { pick.innerHTML = '<option value="">Voice: (server offline)</option>'; }
}

async function loadPersona() {
  try {
    const j = await getJson('/api/persona');
    if (j && j.mode) $('personaPick').value = j.mode;
  } catch (e) {}
}

async function loadMics() {
  if (!navigator.mediaDevices || !navigator.mediaDevices.enumerateDevices) return;
  let list;
  try { list = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'audioinput'); } catch (e) { return; }
  const want = micWanted();
  let h = '<option value="">Mic: default</option>', found = false;
  list.forEach((d, i) => {
    const sel = !!want && d.deviceId === want;
    if (sel) found = true;
    h += '<option value="' + esc(d.deviceId) + '"' + (sel ? ' selected' : '') + '>' + esc(d.label || 'Mic ' + (i + 1)) + '</option>';
  });
  $('micPick').innerHTML = h;
  if (want && !found) mnote('The mic you picked earlier is not connected.', true);
}

function paintHome(devices) {
  devices = devices || [];
  $('hcount').textContent = devices.length ? '(' + devices.length + ')' : '';
  const btn = (d, action, text, title) => '<button class="btn" type="button" data-name="' + esc(d.name) + '" data-action="' + action + '"' +
    (title ? ' title="' + title + '"' : '') + '>' + text + '</button>';
  $('homeList').innerHTML = devices.map((d) => '<div class="hrow"><span>' + esc(d.name) + '</span><span class="rowf">' +
    (d.kind === 'lock' ? btn(d, 'close', 'LOCK') : btn(d, 'on', 'ON') + btn(d, 'off', 'OFF')) +
    btn(d, 'remove', '✕', 'Remove') + '</span></div>').join('');
}
async function homePost(path, body) { return post(path, body); }
async function loadHome() {
  try { paintHome((await getJson('/api/home')).devices); } catch (e) {}
}
async function homeAct(path, body, after) {
  try {
    const j = await homePost(path, body);
    hnote(j.said, !j.ok);
    if (j.devices) paintHome(j.devices);
    if (after) after(j);
  } catch (e) { hnote('Could not reach the server: ' + errText(e), true); }
}

let TWHERE = 'web';
let RECORDING = false;
const TRAIN_IDLE_HELP = '<b>1.</b> Press REC<br><b>2.</b> Do the task once<br><b>3.</b> Give it a name — next time I will do it';
function setWhere(w) {
  TWHERE = ['web', 'pc', 'phone'].includes(w) ? w : 'web';
  store('vantorix.twhere', TWHERE);
  document.querySelectorAll('#trainWhere [data-where]').forEach((b) => b.classList.toggle('on', b.dataset.where === TWHERE));
}
function watchHelp(where, said) {
  if (where === 'pc') return '<b>Watching</b> — apps on this PC<br>Do the task once, then press <b>DONE</b>.<br><span class="dimt">(I only watch CLICKS; typed text is read from the box — I never record the keyboard)</span>';
  if (where === 'phone') return '<b>Watching</b> — on the selected phone<br>Do the task on the phone, then press <b>DONE</b>.<br><span class="dimt">(I watch where your finger taps on the phone screen)</span>';
  const s = String(said || '');
  const at = s.lastIndexOf('--');
  const what = (at >= 0 ? s.slice(at + 2) : '').trim() || 'the Vantorix browser';
  return '<b>Watching</b> — only in this window:<br><span class="hl">' + esc(what) + '</span><br>Do the task there, then press <b>DONE</b>.<br><span class="dimt">(not in your everyday Chrome — I cannot see that one)</span>';
}
async function recToggle() {
  if (RECORDING) {
    RECORDING = false;
    $('recBtn').textContent = '● REC';
    $('recBtn').classList.remove('on');
    $('nameBox').hidden = false;
    $('recName').focus();
    tnote('What should I call this task?');
    return;
  }
  tnote('Starting…');
  try {
    const j = await post('/api/train/start', { where: TWHERE });
    if (!j.ok) { tnote(j.said, 'bad'); return; }
    RECORDING = true;
    $('nameBox').hidden = true;
    $('recBtn').textContent = '■ DONE';
    $('recBtn').classList.add('on');
    tnote('Passwords are never saved.', 'good');
    $('trainHelp').innerHTML = watchHelp(TWHERE, j.said);
  } catch (e) {}
}
async function recSave() {
  const name = $('recName').value.trim();
  if (!name) { tnote('Please give it a name.', 'bad'); return; }
  tnote('Saving…');
  try {
    const j = await post('/api/train/stop', { name });
    tnote(j.said, j.ok ? 'good' : 'bad');
    if (j.ok) {
      $('nameBox').hidden = true;
      $('recName').value = '';
      $('trainHelp').innerHTML = TRAIN_IDLE_HELP;
      loadRecipes();
    }
  } catch (e) {}
}
async function loadRecipes() {
  let j;
  try { j = await getJson('/api/train/list'); } catch (e) { return; }
  const rec = (j && j.recipes) || {};
  const names = Object.keys(rec);
  $('tcount').textContent = names.length ? '[' + names.length + ']' : '';
  $('recipes').innerHTML = names.map((n) => {
    const r = rec[n] || {};
    const slots = Array.isArray(r.slots) && r.slots.length ? ' · ' + r.slots.join(', ') : '';
    return '<div class="hrow" data-name="' + esc(n) + '"><span>' + esc(n) + '<small>' + esc((r.steps || 0) + ' steps' + slots) + '</small></span>' +
      '<span class="rowf"><button class="btn" type="button" data-run="1">▶</button><button class="btn" type="button" data-forget="1">✕</button></span></div>';
  }).join('');
}

function wireSidePanels() {
  $('voicePick').addEventListener('change', async () => {
    const key = $('voicePick').value;
    if (!key) return;
    vnote('Changing voice…');
    try {
      const j = await post('/api/tts-voice', { key });
      if (!j.ok) { vnote(j.said || 'Could not change the voice.', true); return; }
      vnote('');
      confirmLine(j.said);
    } catch (e) { vnote('Could not change the voice: ' + errText(e), true); }
  });
  $('personaPick').addEventListener('change', async () => {
    try {
      const j = await post('/api/persona', { mode: $('personaPick').value });
      if (!j.ok) { vnote(j.said || 'Could not change it.', true); return; }
      vnote('');
      confirmLine(j.said);
    } catch (e) { vnote('Could not reach the server: ' + errText(e), true); }
  });
  $('elSave').addEventListener('click', async () => {
    const key = $('elKey').value.trim(), voice_id = $('elVoice').value.trim();
    if (!key) { vnote('Paste your ElevenLabs API key first.', true); return; }
    vnote('Checking the ElevenLabs key…');
    try {
      const j = await post('/api/tts-voice/eleven', { key, voice_id });
      if (!j.ok) { vnote(j.said || 'Could not use ElevenLabs.', true); return; }
      $('elKey').value = '';
      vnote('ElevenLabs voice is on.');
      await loadVoices();
      confirmLine(j.said);
    } catch (e) { vnote('Could not reach the server: ' + errText(e), true); }
  });
  $('micPick').addEventListener('change', () => {
    store('vantorix.mic', $('micPick').value || '');
    mnote('Mic changed — restarting…');
    stopGeminiSTT();
    setTimeout(() => {
      mnote('Now say something — the bar below should move.');
      startGeminiSTT().catch((e) => mnote('Could not start: ' + errText(e), true));
    }, 350);
  });
  try { navigator.mediaDevices.addEventListener('devicechange', () => loadMics()); } catch (e) {}

  $('homeList').addEventListener('click', (ev) => {
    const b = ev.target.closest('button[data-action]');
    if (!b) return;
    const name = b.dataset.name, action = b.dataset.action;
    if (action === 'remove') homeAct('/api/home/remove', { name });
    else homeAct('/api/home/do', { name, action });
  });
  $('homeFind').addEventListener('click', () => { hnote('Looking for WiZ bulbs on this WiFi…'); homeAct('/api/home/find', {}); });
  $('homeAdd').addEventListener('click', () => homeAct('/api/home/add', {
    name: $('homeName').value.trim(), type: $('homeType').value, addr: $('homeAddr').value.trim(), addr2: $('homeAddr2').value.trim(),
  }, (j) => { if (j.ok) { $('homeName').value = ''; $('homeAddr').value = ''; $('homeAddr2').value = ''; } }));

  document.querySelectorAll('#trainWhere [data-where]').forEach((b) => b.addEventListener('click', () => { if (!RECORDING) setWhere(b.dataset.where); }));
  setWhere(store('vantorix.twhere') || 'web');
  $('recBtn').addEventListener('click', () => recToggle());
  $('recSave').addEventListener('click', () => recSave());
  $('recipes').addEventListener('click', async (ev) => {
    const b = ev.target.closest('button');
    const row = b && b.closest('.hrow');
    if (!row) return;
    const name = row.dataset.name;
    try {
      if (b.dataset.run) {
        tnote('Running: ' + name + '…');
        const j = await post('/api/train/run', { name });
        tnote(j.said, j.ok ? 'good' : 'bad');
        if (j.said) log('bot', j.said);
      } else {
        const j = await post('/api/train/forget', { name });
        tnote(j.said);
      }
    } catch (e) {}
    loadRecipes();
  });
  $('setupBtn').addEventListener('click', () => SETUP.again());
  $('bgmBtn').addEventListener('click', () => BGM.toggle());
  $('sfxBtn').addEventListener('click', () => SFX.toggle());
  $('bgmVol').addEventListener('input', () => BGM.setVol($('bgmVol').value / 100));

  loadVoices(); loadPersona(); loadMics(); loadHome();
}
