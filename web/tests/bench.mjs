// Benchmark of the web page (not a test): the size of what a browser
// downloads, the time from the start of a load on 127.0.0.1 to the splash on
// the canvas, and the CPU that the page's renderer process uses while the
// program waits at the menu.
//
//   node bench.mjs [LOADS] [IDLE_SECONDS]    (defaults 10 and 30)
//   QUORVEL_WEB_BUILD  the web build's folder (default build-web)
//   CHROMIUM           the browser (default: chromium on PATH)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { launch, serve } from "./serve_and_browse.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const buildDir = path.resolve(process.env.QUORVEL_WEB_BUILD ?? path.join(root, "build-web"));
const loads = Number(process.argv[2] ?? 10);
const idleSeconds = Number(process.argv[3] ?? 30);
const kTimeoutMs = 15000;

function gzipped(name) {
  const bytes = fs.readFileSync(path.join(buildDir, name));
  return { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
}

// CPU seconds (user + system) of a process, from /proc.
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "latin1");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;  // utime, stime in ticks of 1/100 s
}

// The browser's processes by their --type (the browser itself as "browser").
function processes(browserPid) {
  const all = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // Chromium rewrites its command line as one text with blanks.
      const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, "latin1").split(/[\0 ]/);
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "latin1");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      all.push({ pid: Number(entry), ppid, cmdline });
    } catch {
      // the process ended meanwhile
    }
  }
  const ours = new Set([browserPid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of all) {
      if (!ours.has(p.pid) && ours.has(p.ppid)) {
        ours.add(p.pid);
        grown = true;
      }
    }
  }
  return all.filter((p) => ours.has(p.pid)).map((p) => {
    const type = p.cmdline.find((a) => a.startsWith("--type="));
    return { pid: p.pid, type: p.pid === browserPid ? "browser" : type ? type.slice(7) : "other" };
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const { server, origin } = await serve(buildDir);
const chromium = await launch(kTimeoutMs);
try {
  const js = gzipped("quorvel.js"), wasm = gzipped("quorvel.wasm"), html = gzipped("quorvel.html");
  console.log(`sizes: quorvel.js ${js.raw} B (${js.gzip} B gzipped), quorvel.wasm ${wasm.raw} B ` +
    `(${wasm.gzip} B gzipped), quorvel.html ${html.raw} B (${html.gzip} B gzipped)`);
  console.log(`.wasm + .js gzipped: ${((js.gzip + wasm.gzip) / 1024).toFixed(1)} KiB ` +
    `(${js.gzip + wasm.gzip} B; goal under 200 KB)`);

  // Each load in a context of its own, so no cache carries over.
  const times = [];
  for (let i = 0; i < loads; ++i) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 960, height: 720 });
    await page.goto(`${origin}/quorvel.html`, { timeout: kTimeoutMs });
    await page.waitForFunction(() => window.quorvel?.firstShownAt != null,
      { timeout: kTimeoutMs, polling: 5 });
    times.push(await page.evaluate(() => window.quorvel.firstShownAt));
    await context.close();
  }
  console.log(`load to splash (navigation start to the splash drawn on the canvas), ${loads} loads: ` +
    `median ${median(times).toFixed(1)} ms, min ${Math.min(...times).toFixed(1)} ms, ` +
    `max ${Math.max(...times).toFixed(1)} ms (goal under 150 ms)`);

  // The menu, then a wait with nothing pressed, the page alone in the
  // browser.
  const page = await chromium.browser.newPage();
  for (const other of await chromium.browser.pages()) {
    if (other !== page) await other.close();
  }
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(`${origin}/quorvel.html`, { timeout: kTimeoutMs });
  await page.waitForFunction(() => window.quorvel?.firstShownAt != null && window.quorvel.waiting,
    { timeout: kTimeoutMs });
  await page.keyboard.press("x");
  await page.waitForFunction(() => window.quorvel.waiting && window.quorvel.queued === 0,
    { timeout: kTimeoutMs });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const pid = chromium.browser.process().pid;
  const tasksBefore = (await page.metrics()).TaskDuration;
  const before = processes(pid).map((p) => ({ ...p, cpu: cpuSeconds(p.pid) }));
  if (!before.some((p) => p.type === "renderer")) throw new Error("no renderer process found");
  const start = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const pageTasks = (await page.metrics()).TaskDuration - tasksBefore;
  const used = {};
  const renderers = [];
  for (const p of before) {
    try {
      const spent = cpuSeconds(p.pid) - p.cpu;
      used[p.type] = (used[p.type] ?? 0) + spent;
      if (p.type === "renderer") renderers.push(spent);
    } catch {
      // the process ended meanwhile
    }
  }
  const percent = (s) => `${((100 * s) / seconds).toFixed(2)}%`;
  console.log(`CPU at the menu over ${seconds.toFixed(1)} s: renderer processes together ` +
    `${percent(used.renderer)} of a core (goal under 1%); ` +
    Object.entries(used).filter(([t]) => t !== "renderer").map(([t, s]) => `${t} ${percent(s)}`).join(", "));
  console.log(`  each renderer process: ${renderers.map(percent).join(", ")}; ` +
    `the page's own tasks on its main thread: ${percent(pageTasks)}`);
  console.log(`(${os.cpus().length} cores; load average ${os.loadavg()[0].toFixed(2)})`);
} finally {
  await chromium.close();
  server.close();
}
