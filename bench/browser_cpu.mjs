// Processor use of headless chromium, read from /proc: every process of the browser, and its
// renderers alone (the page's script, its WebAssembly and its canvas).
import fs from 'node:fs';

const HZ = 100;  // clock ticks per second of /proc/PID/stat on Linux

// Processor time (user + system, clock ticks) of a process and each of its descendants, by
// process id, with the kind of chromium process ("renderer", "gpu-process", "browser").
function treeTicks(root) {
  const parent = new Map();
  const ticks = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(d), Number(f[1]));
      ticks.set(Number(d), Number(f[11]) + Number(f[12]));
    } catch {
      // The process ended meanwhile.
    }
  }
  const tree = new Map();
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0) {
      if (p !== root) continue;
      let kind = 'browser';
      try {
        const m = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/);
        if (m) kind = m[1];
      } catch {
        // The process ended meanwhile.
      }
      tree.set(pid, { t, kind });
      break;
    }
  }
  return tree;
}

// The start of a measurement of the browser whose first process is pid.
export function cpuStart(pid) {
  return { pid, before: treeTicks(pid), s0: process.hrtime.bigint() };
}

// Per cent of one core since cpuStart: { all, renderer }. A process that ended meanwhile is
// left out.
export function cpuSince(m) {
  const after = treeTicks(m.pid);
  const secs = Number(process.hrtime.bigint() - m.s0) / 1e9;
  let all = 0, renderer = 0;
  for (const [p, { t, kind }] of after) {
    const d = t - (m.before.get(p)?.t ?? 0);
    all += d;
    if (kind === 'renderer') renderer += d;
  }
  const pc = (x) => (x / HZ / secs) * 100;
  return { all: pc(all), renderer: pc(renderer) };
}
