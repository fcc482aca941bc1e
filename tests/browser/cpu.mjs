// Processor time of a browser: the sum over its process tree (the browser, its zygotes, renderers
// and GPU process), read from /proc, in seconds.
import fs from 'node:fs';

const TICKS = 100;  // USER_HZ on Linux

function processes() {
  const out = [];
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + d + '/stat', 'utf8');
      // the fields after the name, which may itself hold spaces and parentheses
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmd = fs.readFileSync('/proc/' + d + '/cmdline', 'utf8');
      out.push({ pid: Number(d), ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / TICKS, cmd });
    } catch (e) {}  // gone meanwhile
  }
  return out;
}

// The browser started with `profile` as its user-data folder and everything below it.
export function browserCpu(profile) {
  const all = processes();
  const flag = '--user-data-dir=' + profile;
  const byParent = new Map();
  for (const p of all) byParent.set(p.ppid, [...(byParent.get(p.ppid) || []), p]);
  const seen = new Set();
  let total = 0;
  const add = (p) => {
    if (seen.has(p.pid)) return;
    seen.add(p.pid);
    total += p.cpu;
    for (const c of byParent.get(p.pid) || []) add(c);
  };
  for (const p of all) if (p.cmd.includes(flag)) add(p);
  return total;
}
