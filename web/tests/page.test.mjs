// The web build in headless Chromium: the page is served from this machine,
// driven with the keyboard as a user would, and its screen compared pixel by
// pixel with what the native program draws on its headless host after the
// same keys (the reference_screen tool of the native build).
//
//   QUORVEL_WEB_BUILD         the web build's folder (default build-web)
//   QUORVEL_WEB_BROKEN_BUILD  a web build whose picture is an empty file
//                             (default build-web-broken)
//   QUORVEL_REFERENCE_SCREEN  the reference tool (default
//                             build/web/reference_screen)
//   CHROMIUM                  the browser (default: chromium on PATH)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch, serve } from "./serve_and_browse.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const buildDir = path.resolve(process.env.QUORVEL_WEB_BUILD ?? path.join(root, "build-web"));
const brokenBuildDir = path.resolve(
  process.env.QUORVEL_WEB_BROKEN_BUILD ?? path.join(root, "build-web-broken"));
const referenceTool = path.resolve(
  process.env.QUORVEL_REFERENCE_SCREEN ?? path.join(root, "build/web/reference_screen"));
const kWidth = 320, kHeight = 200;
// Long enough for a slow machine, short enough that a page that never
// starts fails the test instead of holding it up.
const kStartMs = 15000;
const kSettleMs = 10000;
// A page whose program never gives the browser its thread back hangs every
// call into it: each test ends at this limit instead.
const kTestMs = 60000;

// ---------------------------------------------------------------------------
// The reference: the native program after the same keys.

function reference(keys) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-ref-")), "screen");
  const text = execFileSync(referenceTool, [out, keys], {
    cwd: path.join(root, "assets"), encoding: "latin1" });
  const bytes = fs.readFileSync(out);
  fs.rmSync(path.dirname(out), { recursive: true });
  assert.equal(bytes.length, kWidth * kHeight + 768);
  return {
    pixels: bytes.subarray(0, kWidth * kHeight),
    palette: bytes.subarray(kWidth * kHeight),
    rows: text.split("\n"),  // text rows 16-25 of the screen
  };
}

function assertSameScreen(got, want) {
  assert.deepEqual(Array.from(got.palette), Array.from(want.palette), "palette");
  const differ = [];
  for (let i = 0; i < kWidth * kHeight; ++i) {
    if (got.pixels[i] !== want.pixels[i]) differ.push(i);
  }
  const where = differ.slice(0, 5).map(
    (i) => `(${i % kWidth},${Math.floor(i / kWidth)}) ${got.pixels[i]} not ${want.pixels[i]}`);
  assert.equal(differ.length, 0, `${differ.length} pixels differ: ${where.join("; ")}`);
}

// ---------------------------------------------------------------------------
// The browser and the page.

let server, browser, origin, chromium;
const foreignRequests = [];
let ownRequests = 0;

before(async () => {
  assert.ok(fs.existsSync(path.join(buildDir, "quorvel.html")), `no quorvel.html in ${buildDir}`);
  assert.ok(fs.existsSync(referenceTool), `no reference tool at ${referenceTool}`);
  ({ server, origin } = await serve(buildDir));
  chromium = await launch(kStartMs);
  browser = chromium.browser;
  await browser.defaultBrowserContext().overridePermissions(
    origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
}, { timeout: kTestMs });

after(async () => {
  await chromium?.close();
  server?.close();
}, { timeout: kTestMs });

// Opens the page at the given viewport and waits for the splash.
async function open(width = 1000, height = 600) {
  const page = await browser.newPage();
  page.on("request", (request) => {
    const url = request.url();
    if (url.startsWith(origin + "/")) ++ownRequests;
    else if (!url.startsWith("data:")) foreignRequests.push(url);
  });
  await page.setViewport({ width, height });
  await page.goto(`${origin}/quorvel.html`, { timeout: kStartMs });
  await settle(page, kStartMs);
  return page;
}

// Waits until the program has taken every key and waits for the next one
// (its screen then shown), or has ended.
async function settle(page, timeout = kSettleMs) {
  await page.waitForFunction(
    () => window.quorvel !== undefined && window.quorvel.firstShownAt !== null &&
      ((window.quorvel.waiting && window.quorvel.queued === 0) || window.quorvel.ended),
    { timeout, polling: 10 });
}

// Presses the keys one after another (names as puppeteer spells them).
async function press(page, ...keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await settle(page);
  }
}

async function type(page, text) {
  for (const c of text) await press(page, c === "\r" ? "Enter" : c);
}

async function shownScreen(page) {
  const shown = await page.evaluate(() => ({
    pixels: Array.from(window.quorvel.pixels),
    palette: Array.from(window.quorvel.palette),
  }));
  return { pixels: Uint8Array.from(shown.pixels), palette: Uint8Array.from(shown.palette) };
}

// The canvas's RGB at a screen pixel's centre, and the letterbox in use.
async function canvasPixels(page, points) {
  return page.evaluate((points, kWidth, kHeight) => {
    const canvas = document.getElementById("screen");
    const w = canvas.width, h = canvas.height;
    const boxW = w * 3 >= h * 4 ? Math.min(w, Math.floor((h * 4 + 1) / 3)) : w;
    const boxH = w * 3 >= h * 4 ? h : Math.min(h, Math.floor((w * 3 + 2) / 4));
    const box = { x: Math.floor((w - boxW) / 2), y: Math.floor((h - boxH) / 2), w: boxW, h: boxH };
    const data = canvas.getContext("2d").getImageData(0, 0, w, h).data;
    const at = (cx, cy) => {
      const i = (cy * w + cx) * 4;
      return [data[i], data[i + 1], data[i + 2]];
    };
    return {
      box, width: w, height: h,
      colours: points.map(([x, y]) => at(
        Math.floor(box.x + (x + 0.5) * box.w / kWidth),
        Math.floor(box.y + (y + 0.5) * box.h / kHeight))),
      bars: box.x > 0 ? [at(0, h >> 1), at(w - 1, h >> 1)] : [at(w >> 1, 0), at(w >> 1, h - 1)],
    };
  }, points, kWidth, kHeight);
}

const shown = (v) => Math.floor((v * 255 + 31) / 63);

// Screen pixels whose neighbours all have their colour (the smooth scale
// shows them in exactly that colour): a few of each palette index.
function uniformPoints(pixels, perColour) {
  const points = [];
  const taken = new Map();
  for (let y = 1; y < kHeight - 1; ++y) {
    for (let x = 1; x < kWidth - 1; ++x) {
      const c = pixels[y * kWidth + x];
      if ((taken.get(c) ?? 0) >= perColour) continue;
      let same = true;
      for (let dy = -1; dy <= 1; ++dy) {
        for (let dx = -1; dx <= 1; ++dx) same &&= pixels[(y + dy) * kWidth + x + dx] === c;
      }
      if (!same) continue;
      points.push([x, y]);
      taken.set(c, (taken.get(c) ?? 0) + 1);
    }
  }
  return points;
}

async function assertCanvasShows(page, screen) {
  const points = uniformPoints(screen.pixels, 3);
  assert.ok(points.length >= 6, "too few plain areas to sample");
  const canvas = await canvasPixels(page, points);
  points.forEach(([x, y], k) => {
    const i = screen.pixels[y * kWidth + x];
    const want = [0, 1, 2].map((c) => shown(screen.palette[3 * i + c]));
    assert.deepEqual(canvas.colours[k], want, `canvas at screen pixel (${x},${y})`);
  });
  for (const bar of canvas.bars) assert.deepEqual(bar, [0, 0, 0], "the bars are black");
  return { ...canvas, colourCount: new Set(points.map(([x, y]) => screen.pixels[y * kWidth + x])).size };
}

// ---------------------------------------------------------------------------

test("the splash shows the picture in its own colours, crisp and letterboxed", { timeout: kTestMs }, async () => {
  const page = await open(1000, 600);
  const screen = await shownScreen(page);
  assertSameScreen(screen, reference(""));
  // The colour map of the picture file, 8-bit, as the 6-bit palette holds it.
  const gif = fs.readFileSync(path.join(root, "assets/vesk.gif"));
  assert.equal(gif.subarray(0, 6).toString("latin1"), "GIF87a");
  const entries = 2 << (gif[10] & 7);
  for (let i = 0; i < entries * 3; ++i) assert.equal(screen.palette[i], gif[13 + i] >> 2, `palette byte ${i}`);
  const canvas = await assertCanvasShows(page, screen);
  assert.ok(canvas.colourCount >= 16, `only ${canvas.colourCount} colours sampled`);
  assert.deepEqual(canvas.box, { x: 100, y: 0, w: 800, h: 600 });
  assert.equal(await page.title(), "QUORVEL");
  await page.close();
});

test("the page follows a resize of the window", { timeout: kTestMs }, async () => {
  const page = await open(1000, 600);
  await page.setViewport({ width: 640, height: 900 });
  await page.waitForFunction(() => document.getElementById("screen").height === 900, { timeout: kSettleMs });
  const canvas = await assertCanvasShows(page, await shownScreen(page));
  assert.deepEqual(canvas.box, { x: 0, y: 210, w: 640, h: 480 });
  // On a screen of two device pixels to the CSS pixel, the canvas has the
  // device's pixels.
  await page.setViewport({ width: 500, height: 400, deviceScaleFactor: 2 });
  await page.waitForFunction(() => document.getElementById("screen").height === 800, { timeout: kSettleMs });
  const sharp = await assertCanvasShows(page, await shownScreen(page));
  assert.deepEqual(sharp.box, { x: 0, y: 25, w: 1000, h: 750 });
  await page.close();
});

test("a key leads to the menu as the desktop program draws it", { timeout: kTestMs }, async () => {
  const page = await open();
  await press(page, "x");
  const screen = await shownScreen(page);
  assertSameScreen(screen, reference("x"));
  await assertCanvasShows(page, screen);
  await page.close();
});

test("A with 1234 and 56 gives TILPGZ", { timeout: kTestMs }, async () => {
  const page = await open();
  await press(page, "Space", "a");
  await type(page, "1234\r56\r");
  const want = reference(" a1234\r56\r");
  assert.ok(want.rows.includes("  code: TILPGZ"), want.rows.join("|"));
  assertSameScreen(await shownScreen(page), want);
  await page.close();
});

test("D decodes an eight-letter code typed with a Backspace", { timeout: kTestMs }, async () => {
  const page = await open();
  await press(page, "x", "d");
  await type(page, "TIUPGXAZ");
  await press(page, "Backspace");
  await type(page, "Y\r");
  const want = reference("xdTIUPGXAZ\bY\r");
  assert.ok(want.rows.includes("  code: TIUPGXAY"), want.rows.join("|"));
  assert.ok(want.rows.includes("  address: 1234"), want.rows.join("|"));
  assert.ok(want.rows.includes("  compare: 78"), want.rows.join("|"));
  assertSameScreen(await shownScreen(page), want);
  // Back to the menu with the result still visible.
  await press(page, "Enter");
  assertSameScreen(await shownScreen(page), reference("xdTIUPGXAZ\bY\r\r"));
  await page.close();
});

test("keys reach the program as the desktop host spells them", { timeout: kTestMs }, async () => {
  const page = await open();
  await press(page, "x");
  const keys = [
    ["Enter", [13]], ["Backspace", [8]], ["Tab", [9]], ["Escape", [27]],
    ["ArrowUp", [256 + 0x48]], ["ArrowDown", [256 + 0x50]],
    ["ArrowLeft", [256 + 0x4b]], ["ArrowRight", [256 + 0x4d]],
    ["Home", [256 + 0x47]], ["End", [256 + 0x4f]],
    ["PageUp", [256 + 0x49]], ["PageDown", [256 + 0x51]],
    ["Insert", [256 + 0x52]], ["Delete", [256 + 0x53]],
    ["F1", [256 + 0x3b]], ["F10", [256 + 0x44]], ["F11", [256 + 0x85]], ["F12", [256 + 0x86]],
    ["q", [113]], ["Q", [81]], ["~", [126]], ["Space", [32]],
    ["Shift", []], ["Control", []], ["CapsLock", []],
  ];
  for (const [key, codes] of keys) {
    const before = await page.evaluate(() => window.quorvel.read.length);
    await press(page, key);
    const read = await page.evaluate((n) => window.quorvel.read.slice(n), before);
    assert.deepEqual(read, codes, key);
  }
  // None of them is a command: the menu is as it was.
  assertSameScreen(await shownScreen(page), reference("x"));
  await page.close();
});

// The clipboard, as another program would set and read it.
async function setClipboard(page, text) {
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
}
async function clipboard(page) {
  return page.evaluate(() => navigator.clipboard.readText());
}
async function chord(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
  await settle(page);
}

test("Ctrl+V types the clipboard's first line into line input, as keys", { timeout: kTestMs }, async () => {
  const page = await open();
  await press(page, "x", "b");
  await setClipboard(page, "sx\u00e9iopo\nZZZZ");
  await chord(page, "Control", "KeyV");
  await press(page, "Enter");
  const want = reference("xbsxiopo\r");
  assert.ok(want.rows.includes("  address: 11D9"), want.rows.join("|"));
  assertSameScreen(await shownScreen(page), want);
  await page.close();
});

test("Shift+Insert pastes too, and a paste at the menu is no key", { timeout: kTestMs }, async () => {
  const page = await open();
  await press(page, "x");
  await setClipboard(page, "a");
  await chord(page, "Control", "KeyV");
  await chord(page, "Shift", "Insert");
  assertSameScreen(await shownScreen(page), reference("x"));
  await press(page, "a");
  await setClipboard(page, "1234");
  await chord(page, "Shift", "Insert");
  await type(page, "\r56\r");
  assertSameScreen(await shownScreen(page), reference("xa1234\r56\r"));
  await page.close();
});

test("Ctrl+C and Ctrl+Insert copy the latest result, and nothing before one", { timeout: kTestMs }, async () => {
  const page = await open();
  await press(page, "x");
  await setClipboard(page, "untouched");
  await chord(page, "Control", "KeyC");
  assert.equal(await clipboard(page), "untouched");
  await press(page, "a");
  await type(page, "1234\r56\r");
  await chord(page, "Control", "KeyC");
  assert.equal(await clipboard(page), "TILPGZ");
  await press(page, "Enter", "d");
  await type(page, "TIUPGXAY\r");
  await press(page, "Enter");
  await chord(page, "Control", "Insert");
  assert.equal(await clipboard(page), "9234?78:56");
  // Copying changes nothing on the screen.
  assertSameScreen(await shownScreen(page), reference("xa1234\r56\r\rdTIUPGXAY\r\r"));
  await page.close();
});

test("E and a key end the program, and the page says so over the last screen", { timeout: kTestMs }, async () => {
  const page = await open();
  await press(page, "x", "e");
  const farewell = await shownScreen(page);
  await press(page, "x");
  assert.equal(await page.evaluate(() => window.quorvel.ended), true);
  const end = await page.$eval("#end", (e) => ({ hidden: e.hidden, text: e.innerText }));
  assert.equal(end.hidden, false);
  assert.match(end.text, /QUORVEL has ended\./);
  assert.match(end.text, /Start again/);
  // The last screen stays, and nothing runs any more: keys go nowhere.
  assertSameScreen(await shownScreen(page), farewell);
  const read = await page.evaluate(() => window.quorvel.read.length);
  await page.keyboard.press("a");
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await page.evaluate(() => window.quorvel.read.length), read);
  assert.equal(await page.evaluate(() => window.quorvel.waiting), false);
  // Starting again brings the splash back.
  await Promise.all([page.waitForNavigation({ timeout: kStartMs }), page.click("#again")]);
  await settle(page, kStartMs);
  assertSameScreen(await shownScreen(page), reference(""));
  await page.close();
});

test("a picture that cannot be shown ends the page with the loader's message", { timeout: kTestMs }, async () => {
  assert.ok(fs.existsSync(path.join(brokenBuildDir, "quorvel.html")), `no quorvel.html in ${brokenBuildDir}`);
  const broken = await serve(brokenBuildDir);
  try {
    const page = await browser.newPage();
    await page.goto(`${broken.origin}/`, { timeout: kStartMs });
    await page.waitForFunction(() => window.quorvel?.ended, { timeout: kStartMs });
    const end = await page.$eval("#end", (e) => ({ hidden: e.hidden, text: e.innerText }));
    assert.equal(end.hidden, false);
    assert.match(end.text, /QUORVEL has ended\.\s+Not a GIF87a file\.\s+Start again/);
    await page.close();
  } finally {
    broken.server.close();
  }
});

test("the page asked no other host for anything", { timeout: kTestMs }, () => {
  assert.ok(ownRequests >= 3, `only ${ownRequests} requests for the page's own files`);
  assert.deepEqual(foreignRequests, []);
});
