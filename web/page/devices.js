/* ================= device and phone panels ================= */
let brKnownIp = store('brKnownIp') || '';

function selIds(target) {
  if (Array.isArray(target)) return target.map((x) => String(x));
  if (target) return [String(target)];
  return [];
}

function deviceCard(kind, id, icon, title, sub, extra, sel, dim) {
  return '<div class="card' + (sel ? ' sel' : '') + (dim ? ' dim' : '') + '"' +
    (dim ? '' : ' data-kind="' + esc(kind) + '" data-id="' + esc(id) + '"') + '>' +
    '<span class="ico">' + icon + '</span><div class="ct"><b>' + esc(title) + '</b>' +
    (sub !== null ? '<small>' + esc(sub) + '</small>' : '') + (extra || '') + '</div></div>';
}

function paintDevices(d) {
  DEV = d || DEV;
  const phones = DEV.phones || [], pcs = DEV.pcs || [];
  const target = DEV.target || {};
  $('pcount').textContent = '[' + phones.length + ']';
  $('ccount').textContent = '[' + pcs.length + ']';
  const psel = selIds(target.phone);
  const pcIds = selIds(target.pc);
  const pcOne = pcIds.length === 1 ? pcIds[0] : null;

  let h = '';
  if (!phones.length) h = deviceCard('phone', '', '📱', 'no phone connected', null, '', false, true);
  else {
    if (phones.length >= 2) h += deviceCard('phone', '', '⛓', 'ALL PHONES  (' + phones.length + ')', 'run together', '', psel.length === 0, false);
    for (const p of phones) {
      const id = String(p.id);
      const known = p.battery !== undefined && p.battery !== null && p.battery !== '';
      const sub = 'Android ' + (p.android || '?') + (known ? ' · ' + p.battery + '%' : '');
      const inSel = psel.includes(id);
      let extra = '<span class="batt"><i style="width:' + (known ? Math.max(0, Math.min(100, Number(p.battery) || 0)) : 0) + '%"></i></span>';
      if (phones.length >= 2) extra += '<span class="chip' + (inSel ? ' lit' : '') + '" data-kind="phone" data-id="' + esc(id) + '" title="Add to / remove from selection">+</span>';
      h += deviceCard('phone', id, '📱', p.label || 'Phone', sub, extra, inSel || (phones.length === 1 && psel.length === 0), false);
    }
  }
  $('phones').innerHTML = h;

  h = '';
  if (!pcs.length) h = deviceCard('pc', '', '💻', 'no PC', null, '', false, true);
  else {
    if (pcs.length >= 2) h += deviceCard('pc', '', '⛓', 'ALL PCs  (' + pcs.length + ')', 'run together', '', pcOne === null, false);
    for (const c of pcs) {
      const id = String(c.id);
      const sub = (c.os || '') + ' · CPU ' + (c.cpu ?? '?') + '% · RAM ' + (c.ram ?? '?') + '%';
      h += deviceCard('pc', id, '💻', c.label || 'PC', sub, '', pcOne === id || (pcs.length === 1 && pcOne === null), false);
    }
  }
  $('pcs').innerHTML = h;

  const first = pcs[0];
  if (first) {
    if (typeof first.cpu === 'number') $('cpuBar').style.width = first.cpu + '%';
    if (typeof first.ram === 'number') $('memBar').style.width = first.ram + '%';
  }
}

async function loadDevices() {
  try {
    paintDevices(await getJson('/api/devices'));
  } catch (e) { console.log('devices fail', e); }
  try { loadRecipes(); } catch (e) {}
}

async function pickDevice(kind, id, ids) {
  try {
    const body = ids && ids.length ? { kind, id: '', ids } : { kind, id };
    const j = await post('/api/select', body);
    paintDevices(j);
    if (j.said) log('bot', j.said);
  } catch (e) { console.log('select fail', e); }
}

function toggleDevice(kind, id) {
  const cur = selIds((DEV.target || {})[kind]);
  const at = cur.indexOf(String(id));
  if (at >= 0) cur.splice(at, 1); else cur.push(String(id));
  return pickDevice(kind, '', cur);
}

function bridgeView(st, known) {
  st = st || {};
  const ip = st.ip ? String(st.ip) : '';
  const noNet = !ip || ip.startsWith('127.');
  const v = {
    ip: noNet ? '--' : ip,
    port: st.port !== undefined && st.port !== null && st.port !== '' ? String(st.port) : '--',
    code: st.pairing_code ? String(st.pairing_code) : '--',
    note: '', cls: '', remember: '',
  };
  const devs = st.devices || [];
  if (st.error) { v.note = 'Bridge did not start: ' + String(st.error).slice(0, 90); v.cls = 'bad'; }
  else if (noNet) { v.note = 'This PC is not on any WiFi / LAN. The phone and the PC must be on the same WiFi.'; v.cls = 'bad'; }
  else if (devs.length) {
    v.note = 'Connected: ' + devs.map((d) => d.label || d.id || 'phone').join(', ');
    v.cls = 'good'; v.remember = ip;
  } else if (known && known !== ip) {
    v.note = "The PC's IP changed: " + known + ' -> ' + ip + '. In the Bridge app press DISCONNECT, enter the new IP, then CONNECT.';
    v.cls = 'warn';
  } else v.note = 'No phone is connected to the Bridge. Keep the phone and the PC on the same WiFi, enter these three in the Bridge app and press CONNECT.';
  return v;
}

function paintBridge(st) {
  const v = bridgeView(st, brKnownIp);
  $('brIp').textContent = v.ip;
  $('brPort').textContent = v.port;
  $('brCode').textContent = v.code;
  const n = $('brNote');
  n.textContent = v.note;
  n.className = 'note' + (v.cls ? ' ' + v.cls : '');
  const box = $('brBox');
  box.classList.toggle('bad', v.cls === 'bad' && !!(st && st.error));
  box.classList.toggle('warn', v.cls === 'warn');
  if (v.remember && v.remember !== brKnownIp) { brKnownIp = v.remember; store('brKnownIp', brKnownIp); }
}

async function loadBridge() {
  const t0 = performance.now();
  try {
    paintBridge(await getJson('/api/bridge/status'));
    NETLAT.push(Math.round(performance.now() - t0));
    while (NETLAT.length > 40) NETLAT.shift();
  } catch (e) {
    const n = $('brNote');
    n.textContent = 'No reply from the server — the numbers above may be out of date.';
    n.className = 'note bad';
  }
}

function wnote(text, bad) { const n = $('wifiNote'); n.textContent = text || ''; n.className = 'note' + (bad ? ' bad' : text ? ' good' : ''); }
function wsaid(j) { wnote(j && j.said, !(j && j.ok)); }

function buildWifiForm() {
  $('wifiForm').innerHTML =
    '<div class="hint">Phone: turn ON <b>Developer options → Wireless debugging</b><br><span class="warnline">Note: the PAIR port and the CONNECT port are DIFFERENT.</span></div>' +
    '<div class="rowf"><input class="field" id="wPairHost" placeholder="pair IP:PORT" autocomplete="off">' +
    '<input class="field" id="wPairCode" placeholder="code" inputmode="numeric" autocomplete="off" style="max-width:80px">' +
    '<button class="btn" id="wPair" type="button">PAIR</button></div>' +
    '<div class="hint">↑ From the small <b>"Pair device with pairing code"</b> window (first time only)</div>' +
    '<div class="rowf"><input class="field" id="wConnHost" placeholder="connect IP:PORT" autocomplete="off">' +
    '<button class="btn" id="wConn" type="button">CONNECT</button></div>' +
    '<div class="hint">↑ From the main <b>Wireless debugging</b> screen (every time)</div>' +
    '<div class="hint"><span class="warnline">Android 9 / 10?</span> These phones have no Wireless debugging: connect them once by USB cable with USB debugging allowed, then switch them to WiFi here.</div>' +
    '<div class="rowf" style="flex-wrap:wrap"><button class="btn" id="wUsb" type="button">SWITCH USB PHONE TO WIFI</button>' +
    '<button class="btn" id="wRejoin" type="button">RECONNECT PREVIOUS PHONES</button></div>';
}

function wireDevicePanels() {
  buildWifiForm();
  $('wifiToggle').addEventListener('click', () => {
    const f = $('wifiForm');
    f.hidden = !f.hidden;
    $('wifiToggle').textContent = f.hidden ? '+ CONNECT OVER WIFI' : '− HIDE';
  });
  $('wPair').addEventListener('click', async () => {
    const host = $('wPairHost').value.trim(), code = $('wPairCode').value.trim();
    if (!host || !code) { wnote('Both IP:PORT and the code are needed.', true); return; }
    wnote('Pairing…');
    try {
      const j = await post('/api/phone/pair', { host, code });
      wsaid(j);
      if (j.ok) {
        $('wPairCode').value = '';
        const c = $('wConnHost');
        if (!c.value) c.value = host.split(':')[0] + ':';
        c.focus();
      }
    } catch (e) {}
  });
  $('wConn').addEventListener('click', async () => {
    const host = $('wConnHost').value.trim();
    if (!host) { wnote('Enter IP:PORT.', true); return; }
    wnote('Connecting…');
    try {
      const j = await post('/api/phone/connect', { host });
      wsaid(j);
      if (j.ok) { $('wConnHost').value = ''; loadDevices(); }
    } catch (e) {}
  });
  $('wUsb').addEventListener('click', async () => {
    wnote('Looking for phones on USB… (this takes a moment)');
    try { wsaid(await post('/api/phone/usb-to-wifi', { serial: '' })); loadDevices(); } catch (e) {}
  });
  $('wRejoin').addEventListener('click', async () => {
    wnote('Looking for previously connected phones…');
    try { wsaid(await post('/api/phone/rejoin', {})); loadDevices(); } catch (e) {}
  });
  // One look at every click: a "+" chip toggles, a card picks.
  document.addEventListener('click', (ev) => {
    const t = ev.target;
    if (!t || !t.closest) return;
    const chip = t.closest('.card .chip');
    if (chip) { toggleDevice(chip.dataset.kind, chip.dataset.id); return; }
    const card = t.closest('.card[data-kind]');
    if (card && (card.parentElement.id === 'phones' || card.parentElement.id === 'pcs')) pickDevice(card.dataset.kind, card.dataset.id, []);
  });
}
