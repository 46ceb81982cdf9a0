// The converter panel in headless Chromium, against quorvel-codes of the
// native build as the oracle: what the panel shows, copies, saves and
// patches for a text or a file is what the command gives for it.  The
// settings are those of page_driver.mjs, and QUORVEL_CODES, the command
// (default build/converter/quorvel-codes).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {
  assertCanvasShows, assertSameScreen, clipboard, kSettleMs, kStartMs, kTestMs, press,
  reference, root, session, settle, shownScreen,
} from "./page_driver.mjs";
import { applyBps, applyIps } from "./patch_appliers.mjs";

const codesTool = path.resolve(process.env.QUORVEL_CODES ?? path.join(root, "build/converter/quorvel-codes"));
const s = session();

// ---------------------------------------------------------------------------
// The oracle: quorvel-codes with the text on its standard input, as rows per
// line ("ITEM = RESULT" with the look-up's lines, or what it says on
// standard error without the line: "ITEM: REASON", with the cheat's
// description before it in a cheat file), and its outputs.

function runCodes(args, input, statuses = [0, 1], cwd = undefined) {
  assert.ok(fs.existsSync(codesTool), `no quorvel-codes at ${codesTool}`);
  const run = spawnSync(codesTool, args, { input, cwd });
  assert.ok(statuses.includes(run.status), `quorvel-codes ${args}: ${run.stderr}`);
  return { status: run.status, out: run.stdout, stdout: run.stdout.toString("utf8"), stderr: run.stderr.toString("utf8") };
}

// The messages on standard error, without the program's name.
const messagesOf = (stderr) => stderr.split("\n").filter((l) => l !== "").map((l) => l.replace(/^quorvel-codes: /, ""));

// "line 3: \"Jump\": ..." as [3, "\"Jump\" ..."]; a message of the whole
// file has line 0.
function splitMessage(message) {
  const [, number, description, rest] =
    message.match(/^(?:line (\d+): )?(?:"((?:[^"\\]|\\.)*)": )?(.*)$/s);
  const shown = description === undefined ? "" : `"${description.replace(/\\(["\\])/g, "$1")}" `;
  return [Number(number ?? 0), shown + rest];
}

function expectedRows(input, rom = null) {
  const withRom = rom ? [`--rom=${rom}`] : [];
  const json = runCodes(["--format=json", ...withRom], input);
  const lines = runCodes(["--format=line", ...withRom], input).stdout;
  const byLine = new Map();
  const add = (line, row) => byLine.set(line, [...(byLine.get(line) ?? []), row].sort());
  // Each result of the JSON format, with the look-up's lines of the line
  // format (indented under its result).
  const lookUps = lines.split(/\n(?! )/).filter((r) => r !== "").map((r) =>
    r.split("\n").slice(1).map((l) => " " + l.trim()).join(""));
  const results = json.stdout.split("\n").filter((l) => l !== "").map((l) => JSON.parse(l));
  assert.equal(lookUps.length, results.length);
  results.forEach((r, i) => {
    const raw = `${r.address}${r.compare === null ? "" : "?" + r.compare}:${r.value}`;
    add(r.line, `${r.input} = ${r.input.includes(":") ? r.code : raw}${lookUps[i]}`);
  });
  for (const message of messagesOf(json.stderr)) add(...splitMessage(message));
  return byLine;
}

// What the panel shows, once every row shows its line: the rows of a plain
// list, or of a cheat file its cheats (with their codes) and what could not
// be read, and by line in the oracle's form.
async function shownRows(page) {
  await page.waitForFunction(() => window.quorvelPanel.settled, { timeout: kSettleMs });
  const rows = await page.$$eval("#results .chunk > li", (items) => items.map((li) => {
    const code = (item) => ({
      kind: item.className,
      item: item.querySelector(".item").textContent,
      mark: item.querySelector(".item mark")?.textContent ?? null,
      result: item.querySelector(".result")?.textContent ?? null,
      reason: item.querySelector(".reason, .ram-note")?.textContent ?? null,
      rom: [...item.querySelectorAll(".rom")].map((r) => r.textContent),
    });
    const line = li.querySelector(".line").textContent;
    if (li.classList.contains("cheat")) {
      return {
        line, kind: "cheat", off: li.classList.contains("off"),
        description: li.querySelector(".description").textContent,
        codes: [...li.querySelectorAll(".codes > li")].map(code),
      };
    }
    if (!li.querySelector(".item")) {
      return {
        line, kind: li.className, description: li.querySelector(".description")?.textContent ?? null,
        message: li.querySelector(".reason").textContent, mark: li.querySelector("mark")?.textContent ?? null,
      };
    }
    return { line, ...code(li) };
  }));
  const byLine = new Map();
  const add = (line, shown) => byLine.set(line, [...(byLine.get(line) ?? []), shown].sort());
  const shownCode = (row, description = "") => (row.kind === "refused" || row.kind === "ram"
    ? `${description}${row.item}: ${row.reason.replace(/^(refused|RAM code): /, "")}`
    : `${row.item} = ${row.result}${row.rom.map((r) => " " + r).join("")}`);
  for (const row of rows) {
    const line = row.line === "file" ? 0 : Number(row.line.replace(/^line /, ""));
    if (row.kind === "cheat") {
      for (const code of row.codes) add(line, shownCode(code, `"${row.description}" `));
    } else if (row.message !== undefined) {
      add(line, `${row.description === null ? "" : `"${row.description}" `}${row.message.replace(/^refused: /, "")}`);
    } else {
      add(line, shownCode(row));
    }
  }
  return { rows, byLine };
}

async function assertRowsMatch(page, input, rom = null) {
  const { byLine } = await shownRows(page);
  assert.deepEqual(byLine, expectedRows(input, rom));
}

async function openPanel(width = 1200, height = 800) {
  const page = await s.open(width, height);
  await page.waitForFunction(() => window.quorvelPanel?.ready, { timeout: kStartMs });
  return page;
}

// Types into the text area as a user does, key by key.
async function typeInto(page, text) {
  await page.focus("#codes");
  for (const c of text) await page.keyboard.press(c === "\n" ? "Enter" : c);
}

// The text area's text set in one go, as a paste does.
async function pasteInto(page, text) {
  await page.focus("#codes");
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyV");
  await page.keyboard.up("Control");
  await page.waitForFunction((t) => document.getElementById("codes").value === t, { timeout: kSettleMs }, text);
}

// Downloads land in a folder of the test's own; `take` waits for one and
// removes it.
async function downloadsOf(page) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-downloads-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
  return {
    dir,
    async take(name, done = () => true) {
      const file = path.join(dir, name);
      for (let i = 0; i < 200 && !(fs.existsSync(file) && done(fs.readFileSync(file))); ++i) {
        await new Promise((resolve) => setTimeout(resolve, 25));
      }
      assert.ok(fs.existsSync(file), `no download ${name}`);
      const bytes = fs.readFileSync(file);
      fs.rmSync(file);
      return bytes;
    },
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

// A file chosen with the picker of the button `input`.
async function chooseFile(page, input, file) {
  await (await page.$(input)).uploadFile(file);
}

// A file dropped on the panel, as the browser hands it over.
async function dropFile(page, name, bytes) {
  await page.evaluate((name, data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(data)], name));
    const panel = document.getElementById("panel");
    panel.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    panel.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, [...bytes]);
}

const reportOf = (page) => page.$eval("#report", (r) => ({
  hidden: r.hidden,
  title: r.querySelector("#report-title").textContent,
  lines: r.querySelector("#report-lines").textContent.split("\n").filter((l) => l !== ""),
}));

// ---------------------------------------------------------------------------

test("results follow the typing, one row per item, line by line", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  let typed = "";
  for (const c of "sxio-po 9234?78:5\ngossip") {
    await typeInto(page, c);
    typed += c;
    await assertRowsMatch(page, typed);
  }
  const { rows } = await shownRows(page);
  assert.deepEqual(rows.map((r) => [r.line, r.item, r.result]), [
    ["line 1", "sxio-po", "91D9:AD"], ["line 1", "9234?78:5", "IAUPGXAY"], ["line 2", "gossip", "D1DD:14"],
  ]);
  assert.match(await page.$eval("#results", (r) => r.innerText), /canonical code GOISIP/);
  // A line put in at the top moves the rows below it, and only its own are
  // made anew.
  const before = await page.$eval("#results li", (li) => { window.firstRow = li; return li.textContent; });
  await page.evaluate(() => {
    const codes = document.getElementById("codes");
    codes.setSelectionRange(0, 0);
  });
  await typeInto(page, "\n");
  const text = await page.$eval("#codes", (c) => c.value);
  assert.equal(text, "\nsxio-po 9234?78:5\ngossip");
  await assertRowsMatch(page, text);
  assert.equal(await page.$eval("#results li", (li) => li === window.firstRow), true);
  assert.notEqual(before, await page.$eval("#results li", (li) => li.textContent));
  await page.close();
});

// Many codes of every kind, some refused, over many lines.
function manyCodes(count) {
  const letters = "APZLGITYEOXUKSVN";
  const lines = [];
  let seed = 12345;
  const next = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let i = 0; i < count; ++i) {
    const kind = next(6);
    const code = (n) => Array.from({ length: n }, () => letters[next(16)]).join("");
    const hex = (n) => Array.from({ length: n }, () => "0123456789ABCDEF"[next(16)]).join("");
    if (kind === 0) lines.push(code(6));
    else if (kind === 1) lines.push(code(8).toLowerCase());
    else if (kind === 2) lines.push(`${hex(4)}:${hex(2)}`);
    else if (kind === 3) lines.push(`$${hex(3)}?${hex(2)}:${hex(1)}, ${code(6)}`);
    else if (kind === 4) lines.push(code(5) + "Q  # a comment");
    else lines.push(`${hex(4)}:${hex(3)} ${code(7)}`);
  }
  return lines.join("\n");
}

test("a paste of many codes gives every row as quorvel-codes does", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const text = manyCodes(2000);
  await pasteInto(page, text);
  await assertRowsMatch(page, text);
  const summary = await page.waitForFunction(() => /converted/.test(document.getElementById("summary").textContent),
    { timeout: kSettleMs });
  assert.ok(summary);
  const counts = await page.$eval("#summary", (p) => p.textContent);
  const { rows } = await shownRows(page);
  const refused = rows.filter((r) => r.kind === "refused").length;
  const ram = rows.filter((r) => r.kind === "ram").length;
  assert.ok(ram > 0 && refused > 0);
  assert.equal(counts, `${rows.length - refused - ram} codes converted, ${ram} RAM codes, ${refused} refused.`);
  await page.close();
});

// Lines put in and taken out far from the end, in a list longer than the
// panel shows: every later row is given its new line, those out of view a
// moment later.
test("lines put in and taken out renumber every later row", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  let text = manyCodes(1500);
  await pasteInto(page, text);
  await assertRowsMatch(page, text);
  const middle = text.indexOf("\n", text.length >> 1);
  await page.evaluate((at) => document.getElementById("codes").setSelectionRange(at, at), middle);
  await typeInto(page, "\n\nSXIOPO\n");
  text = text.slice(0, middle) + "\n\nSXIOPO\n" + text.slice(middle);
  assert.equal(await page.$eval("#codes", (c) => c.value), text);
  await assertRowsMatch(page, text);
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  text = text.slice(0, middle + 7) + text.slice(middle + 9);
  assert.equal(await page.$eval("#codes", (c) => c.value), text);
  await assertRowsMatch(page, text);
  await page.close();
});

test("a refusal shows quorvel-codes' reason with the letter it names marked", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const cases = [
    ["SXIQPO", "Q", "'Q' (letter 4) is not a code letter (APZLGITYEOXUKSVN)"],
    ["sx-i-q-po", "q", "'q' (letter 4) is not a code letter (APZLGITYEOXUKSVN)"],
    ["12G4:56", "G", "'G' (address digit 3) is not a hex digit (0-9, A-F)"],
    ["9234?78:5Z", "Z", "'Z' (value digit 2) is not a hex digit (0-9, A-F)"],
    ["SXIOP", null, "a code has 6 or 8 letters, not 5"],
    ["91D9", null, "the value is missing"],
    ["T?LOLZ", null, "letter 2 is unknown ('?')"],
  ];
  for (const [item, mark, reason] of cases) {
    await page.$eval("#codes", (c) => { c.value = ""; });
    await typeInto(page, item);
    const { rows } = await shownRows(page);
    assert.equal(rows.length, 1, item);
    assert.equal(rows[0].kind, "refused", item);
    assert.equal(rows[0].mark, mark, item);
    assert.equal(rows[0].reason, `refused: ${reason}`, item);
    const stderr = runCodes([], item).stderr;
    assert.equal(stderr, `quorvel-codes: line 1: ${item}: ${reason}\n`);
  }
  await page.close();
});

test("RAM codes are shown as RAM codes, with what quorvel-codes says of them", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const text = "0025:63 $7ff?12:3\nSXIOPO";
  await typeInto(page, text);
  await assertRowsMatch(page, text);
  const { rows } = await shownRows(page);
  assert.deepEqual(rows.map((r) => [r.kind, r.item]), [["ram", "0025:63"], ["ram", "$7ff?12:3"], ["code", "SXIOPO"]]);
  const said = messagesOf(runCodes([], text).stderr);
  assert.deepEqual(rows.slice(0, 2).map((r) => `line 1: ${r.item}: ${r.reason.replace(/^RAM code: /, "")}`), said);
  assert.match(said[0], /address 0025 is below 8000: a RAM code has no Game Genie form/);
  assert.equal(await page.$$eval("#results .ram .reason", (r) => r.length), 0, "no refusal");
  await page.waitForFunction(() => /RAM/.test(document.getElementById("summary").textContent), { timeout: kSettleMs });
  assert.equal(await page.$eval("#summary", (p) => p.textContent), "1 code converted, 2 RAM codes, 0 refused.");
  await page.close();
});

test("other consoles' codes are converted by their shape, as quorvel-codes reads them", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const text = "SCRA-BJX0 068-5FF-E66\nC2AC-346F";
  await typeInto(page, text);
  const { rows } = await shownRows(page);
  // quorvel-codes without --system is the oracle for results and refusals.
  const run = runCodes([], text);
  const results = run.stdout.split("\n").filter((l) => l !== "").map((l) => l.split(" = ")[1]);
  assert.deepEqual(rows.slice(0, 2).map((r) => [r.kind, r.item, r.result]),
    [["code", "SCRA-BJX0", results[0]], ["code", "068-5FF-E66", results[1]]]);
  assert.deepEqual(await page.$$eval("#results .system", (s) => s.map((e) => e.textContent)),
    [" (genesis)", " (gb/gg)"]);
  assert.equal(rows[2].kind, "refused");
  // The same reason, less the command's hint of its --system option.
  const reasons = messagesOf(run.stderr).map((m) => m.replace(/: say which with --system$/, ""));
  assert.deepEqual([`line 2: ${rows[2].item}: ${rows[2].reason.replace(/^refused: /, "")}`], reasons);
  assert.doesNotMatch(rows[2].reason, /--system/);
  await page.close();
});

test("copy and save give the results in each of quorvel-codes' formats", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const text = "SXIOPO bad\n9234?78:56 # note\nGOSSIP 0025:63";
  await pasteInto(page, text);
  const downloads = await downloadsOf(page);
  const formats = await page.$$eval("#format optgroup:first-child option", (options) => options.map((o) => o.value));
  assert.deepEqual(formats, ["line", "code", "raw", "json"]);
  const refusals = messagesOf(runCodes([], text).stderr);
  assert.equal(refusals.length, 2);
  for (const format of formats) {
    const want = runCodes([`--format=${format}`], text).stdout;
    await page.select("#format", format);
    await page.click("#copy-results");
    await page.waitForFunction((w) => navigator.clipboard.readText().then((t) => t === w),
      { timeout: kSettleMs }, want);
    assert.equal(await clipboard(page), want, format);
    assert.equal(await page.$eval("#note", (n) => n.textContent), "Copied 3 results (1 refused and 1 RAM code left out)");
    assert.deepEqual((await reportOf(page)).lines, refusals, format);
    await page.click("#save-results");
    const name = `quorvel-results.${format === "json" ? "jsonl" : "txt"}`;
    assert.equal((await downloads.take(name, (b) => b.toString() === want)).toString(), want, format);
  }
  downloads.remove();
  // Nothing to copy says so.
  await page.$eval("#codes", (c) => { c.value = ""; c.dispatchEvent(new Event("input")); });
  await page.click("#copy-results");
  assert.equal(await page.$eval("#note", (n) => n.textContent), "Nothing to copy yet");
  await page.close();
});

// An iNES file of `banks` 16 KiB banks of PRG ROM for `mapper`: each byte
// its offset's low byte, but `pokes` ({PRG offset: byte}) and AD at 91D9's
// place in the first 16 KiB.
function writeRom(dir, name, { banks = 1, missing = 0, mapper = 0, pokes = {} } = {}) {
  const prg = Buffer.alloc(banks * 16384 - missing, 0);
  for (let i = 0; i < prg.length; ++i) prg[i] = i & 0xff;
  prg[0x11d9] = 0xad;
  for (const [offset, byte] of Object.entries(pokes)) prg[Number(offset)] = byte;
  const header = Buffer.from([0x4e, 0x45, 0x53, 0x1a, banks, 0, (mapper & 15) << 4, mapper & 0xf0, 0, 0, 0, 0, 0, 0, 0, 0]);
  const file = path.join(dir, name);
  fs.writeFileSync(file, Buffer.concat([header, prg]));
  return file;
}

test("a ROM opened in the page lists where each code can apply", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-rom-"));
  // NROM-128: its one 16 KiB bank is mirrored in the 32 KiB window, so a
  // code has one offset.
  const rom = writeRom(dir, "game.nes");
  const text = "SXIOPO 91D9?D9:AD\n91D9?00:AD SXIQPO";
  await pasteInto(page, text);
  await chooseFile(page, "#rom-file", rom);
  await page.waitForFunction(() => document.querySelectorAll("#results .rom").length > 0, { timeout: kSettleMs });
  await assertRowsMatch(page, text, rom);
  const { rows } = await shownRows(page);
  assert.deepEqual(rows[0].rom, [
    "rom mapper 0 NROM, window 8000-FFFF: the first 32 KiB bank; the 16 KiB of PRG ROM are mirrored in it",
    "rom 0x0011E9 bank 0 byte AD"]);
  assert.match(await page.$eval("#rom-status", (p) => p.textContent), /^game\.nes: /);
  // Typing goes on with the look-up.
  await page.evaluate(() => {
    const codes = document.getElementById("codes");
    codes.setSelectionRange(codes.value.length, codes.value.length);
  });
  await typeInto(page, " AEAAAAAA");
  await assertRowsMatch(page, text + " AEAAAAAA", rom);

  // A file that is no ROM is refused with quorvel-codes' message, and the
  // ROM opened before stays.
  const short = writeRom(dir, "short.nes", { banks: 2, missing: 100 });
  await chooseFile(page, "#rom-file", short);
  const refusal = runCodes([`--rom=${short}`], "SXIOPO", [2]);
  await page.waitForFunction(() => /^Not opened/.test(document.getElementById("rom-status").textContent),
    { timeout: kSettleMs });
  assert.equal(await page.$eval("#rom-status", (p) => p.textContent),
    "Not opened: " + refusal.stderr.replace(/^quorvel-codes: /, "").replace(short, "short.nes").trim());
  await assertRowsMatch(page, text + " AEAAAAAA", rom);

  // Closed, the rows are those without the look-up.
  await page.click("#close-rom");
  await assertRowsMatch(page, text + " AEAAAAAA");
  assert.equal(await page.$$eval("#results .rom", (r) => r.length), 0);
  assert.equal(await page.$eval("#patches", (p) => p.hidden), true);
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test("a ROM patch of the codes is downloaded in each format and applies", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-patch-"));
  // 9234 holds 78 (the compare of TIUPGXAY); SXIOPO changes 91D9's byte.
  const rom = writeRom(dir, "game.nes", { pokes: { 0x1234: 0x78, 0x11d9: 0x12 } });
  const source = fs.readFileSync(rom);
  const want = Buffer.from(source);
  want[16 + 0x11d9] = 0xad;
  want[16 + 0x1234] = 0x56;
  const text = "SXIOPO  # lives\nTIUPGXAY";
  await pasteInto(page, text);
  assert.equal(await page.$eval("#patches", (p) => p.hidden), true, "no patches without a ROM");
  await chooseFile(page, "#rom-file", rom);
  await page.waitForFunction(() => !document.getElementById("patches").hidden, { timeout: kSettleMs });
  const downloads = await downloadsOf(page);
  for (const [format, name, apply] of [
    ["ips", "game.ips", applyIps], ["bps", "game.bps", applyBps], ["rom", "game-patched.nes", (_, b) => b],
  ]) {
    await page.click(`#patches button[data-patch="${format}"]`);
    const patch = await downloads.take(name);
    assert.deepEqual(apply(source, patch), want, format);
    // The same file as quorvel-codes --patch writes.
    const out = path.join(dir, name);
    runCodes([`--rom=${rom}`, `--patch=${out}`, `--patch-format=${format}`], text, [0]);
    assert.deepEqual(patch, fs.readFileSync(out), format);
    assert.equal((await reportOf(page)).title, `Saved ${name}.`);
  }

  // A code whose compare value is not in the ROM, and a RAM code: nothing
  // is written, and the report says what quorvel-codes says.
  for (const refused of ["SXIOPO\nSXSOPOOS", "0025:63 SXIOPO"]) {
    await page.$eval("#codes", (c, t) => { c.value = t; c.dispatchEvent(new Event("input")); }, refused);
    await page.click('#patches button[data-patch="ips"]');
    const said = runCodes([`--rom=game.nes`, "--patch=game.ips"], refused, [1], dir);
    assert.deepEqual(await reportOf(page), { hidden: false, title: "game.ips was not written:", lines: messagesOf(said.stderr) });
    assert.deepEqual(fs.readdirSync(downloads.dir), [], "nothing downloaded");
  }

  // MMC1: 91D9 is in a switched window, so a six-letter code can mean
  // either bank; "Every bank" writes both, as quorvel-codes --all-banks.
  const banked = writeRom(dir, "banked.nes", { banks: 2, mapper: 1 });
  await chooseFile(page, "#rom-file", banked);
  await page.waitForFunction(() => /^banked\.nes/.test(document.getElementById("rom-status").textContent),
    { timeout: kSettleMs });
  await page.$eval("#codes", (c) => { c.value = "SXIOPO"; c.dispatchEvent(new Event("input")); });
  await page.click('#patches button[data-patch="ips"]');
  const said = messagesOf(runCodes(["--rom=banked.nes", "--patch=banked.ips"], "SXIOPO", [1], dir).stderr);
  const shown = (await reportOf(page)).lines;
  assert.equal(shown.length, said.length);
  shown.forEach((line, i) => {
    if (/^--all-banks/.test(said[i])) assert.equal(line, "\"Every bank\" writes every candidate of a six-letter code");
    else assert.equal(line, said[i]);
  });
  await page.click("#every-bank");
  await page.click('#patches button[data-patch="ips"]');
  const everyBank = await downloads.take("banked.ips");
  runCodes(["--rom=banked.nes", "--patch=all.ips", "--all-banks"], "SXIOPO", [0], dir);
  assert.deepEqual(everyBank, fs.readFileSync(path.join(dir, "all.ips")));
  const both = applyIps(fs.readFileSync(banked), everyBank);
  assert.deepEqual([both[16 + 0x11d9], both[16 + 0x51d9]], [0xad, 0xad]);

  assert.deepEqual(s.requests.foreign, [], "the page asked for nothing elsewhere");
  downloads.remove();
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test("a list of codes opened from a file is converted", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-list-"));
  const list = path.join(dir, "codes.txt");
  const text = "# lives\nSXIOPO, GOSSIP\n91D9:AD\n";
  fs.writeFileSync(list, text);
  await chooseFile(page, "#list-file", list);
  await page.waitForFunction((t) => document.getElementById("codes").value === t, { timeout: kSettleMs }, text);
  await assertRowsMatch(page, text);
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

// A RetroArch file written here: codes together in a cheat, a RAM code in a
// cheat that is off, a refused code, a key only RetroArch knows, and a
// description in Latin-1, which is no UTF-8.
const kCheatFile = Buffer.concat([
  Buffer.from("cheats = 4\n\n" +
    "cheat0_desc = \"Infinite lives\"\ncheat0_code = \"SXIOPO+GOSSIP\"\ncheat0_enable = true\n\n" +
    "cheat1_desc = \"Start with 99 coins\"\ncheat1_code = \"0025:63\"\ncheat1_enable = false\n" +
    "cheat1_handler = \"1\"\n\n" +
    "cheat2_desc = \"Jump higher\"\ncheat2_code = \"SXIQPO+9234?78:56\"\ncheat2_enable = true\n\n" +
    "cheat3_desc = \"Vies infinies (caf"),
  Buffer.from([0xe9]),
  Buffer.from(")\"\ncheat3_code = \"ZEXPYGLA\"\ncheat3_enable = true\n"),
]);

test("a cheat file shows each cheat with its codes, and is saved in each format", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-cheats-"));
  const file = path.join(dir, "game.cht");
  fs.writeFileSync(file, kCheatFile);
  await chooseFile(page, "#list-file", file);
  await page.waitForFunction(() => document.querySelector("#results .cheat") !== null, { timeout: kSettleMs });
  await assertRowsMatch(page, kCheatFile);
  const { rows } = await shownRows(page);
  assert.deepEqual(rows.filter((r) => r.kind === "cheat").map((r) => [r.line, r.description, r.off, r.codes.map((c) => c.kind)]), [
    ["line 4", "Infinite lives", false, ["code", "code"]],
    ["line 8", "Start with 99 coins", true, ["ram"]],
    ["line 13", "Jump higher", false, ["raw"]],
    ["line 17", "Vies infinies (caf\uFFFD)", false, ["code"]],
  ]);
  assert.deepEqual(rows.filter((r) => r.kind !== "cheat").map((r) => [r.line, r.description, r.mark]),
    [["line 13", "Jump higher", "Q"]]);
  await page.waitForFunction(() => /cheats:/.test(document.getElementById("summary").textContent), { timeout: kSettleMs });
  assert.equal(await page.$eval("#summary", (p) => p.textContent),
    "RetroArch .cht, 4 cheats: 4 codes converted, 1 RAM code, 1 refused.");

  // Saved in each format: the bytes quorvel-codes --to writes (the Latin-1
  // byte among them where the format holds it), and what it says.
  const downloads = await downloadsOf(page);
  const cheatFormats = await page.$$eval("#format optgroup:last-child option", (options) =>
    options.map((o) => [o.value, o.textContent]));
  assert.deepEqual(cheatFormats.map(([name]) => name), ["retroarch", "fceux", "nestopia", "bizhawk", "mesen2", "list"]);
  const saved = {};
  for (const [format, title] of cheatFormats) {
    const want = runCodes([`--to=${format}`], kCheatFile);
    await page.select("#format", format);
    await page.click("#save-results");
    const extension = { nestopia: "xml", mesen2: "json", list: "txt" }[format] ?? "cht";
    saved[format] = await downloads.take(`quorvel-cheats.${extension}`, (b) => b.equals(want.out));
    assert.deepEqual(saved[format], want.out, format);
    const report = await reportOf(page);
    assert.match(report.title, new RegExp(`^Saved quorvel-cheats\\.${extension} as ${title.replace(/\./g, "\\.")}\\.`));
    assert.deepEqual(report.lines, messagesOf(want.stderr), format);
  }
  assert.ok(saved.retroarch.includes(Buffer.from([0x66, 0xe9, 0x29])), "the description's byte kept");
  // Copied as text.
  await page.select("#format", "fceux");
  await page.click("#copy-results");
  await page.waitForFunction((w) => navigator.clipboard.readText().then((t) => t === w),
    { timeout: kSettleMs }, saved.fceux.toString("utf8"));
  assert.equal(await page.$eval("#note", (n) => n.textContent), "Copied the cheats as FCEUX .cht");

  // Each format opened, dropped on the panel: its cheats, as quorvel-codes
  // reads them.
  for (const [format] of cheatFormats) {
    await dropFile(page, `game.${format}`, saved[format]);
    await page.waitForFunction((t) => document.getElementById("codes").value === t, { timeout: kSettleMs },
      saved[format].toString("utf8"));
    await assertRowsMatch(page, saved[format]);
  }
  // Edited, the text is the text area's.
  await page.evaluate(() => {
    const codes = document.getElementById("codes");
    codes.setSelectionRange(codes.value.length, codes.value.length);
  });
  await typeInto(page, "SLXPLOVS  # Jump\n");
  await assertRowsMatch(page, (await page.$eval("#codes", (c) => c.value)));
  downloads.remove();
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test("a cheat file typed into the panel follows the typing", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const text = "S91d9:ad:Lives\n:0025:63:Coins\nnot a cheat\n";
  let typed = "";
  for (const c of text) {
    await typeInto(page, c);
    typed += c;
    if (c === "\n") await assertRowsMatch(page, typed);
  }
  const { rows } = await shownRows(page);
  assert.deepEqual(rows.map((r) => [r.line, r.kind]), [["line 1", "cheat"], ["line 2", "cheat"], ["line 3", "refused"]]);
  // A line put in at the top moves every row down.
  await page.evaluate(() => document.getElementById("codes").setSelectionRange(0, 0));
  await typeInto(page, "\n");
  await assertRowsMatch(page, "\n" + text);
  await page.close();
});

test("the panel hides and shows, and the page remembers", { timeout: kTestMs }, async () => {
  const page = await openPanel(1000, 600);
  const width = () => page.$eval("#screen", (c) => c.getBoundingClientRect().width);
  const shownWidth = await width();
  await page.click("#panel-toggle");
  assert.equal(await page.$eval("#panel-toggle", (b) => [b.textContent, b.getAttribute("aria-expanded")].join()),
    "Show converter,false");
  assert.equal(await page.$eval("#codes", (c) => c.checkVisibility()), false);
  assert.ok(await width() > shownWidth + 300, "the screen takes the room");
  await page.waitForFunction(() => document.getElementById("screen").width > 900, { timeout: kSettleMs });
  // A page opened afterwards, as the user left it (no setting of the test's).
  const again = await s.browser.newPage();
  await again.setViewport({ width: 1000, height: 600 });
  await again.goto(`${s.origin}/quorvel.html`, { timeout: kStartMs });
  await settle(again, kStartMs);
  assert.equal(await again.$eval("#panel-toggle", (b) => b.getAttribute("aria-expanded")), "false");
  await again.click("#panel-toggle");
  assert.equal(await again.$eval("#codes", (c) => c.checkVisibility()), true);
  assert.equal(await again.evaluate(() => localStorage.getItem("quorvel.panel")), "shown");
  await again.close();
  await page.close();
});

test("Tab and clicks move between the screen and the panel; keys go where the focus is", { timeout: kTestMs }, async () => {
  const page = await openPanel();
  const focused = () => page.evaluate(() => document.activeElement.id);
  const read = () => page.evaluate(() => window.quorvel.read.length);
  assert.equal(await focused(), "screen");
  await press(page, "x");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "panel-toggle");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "codes");
  const keysRead = await read();
  await page.keyboard.type("a1234");
  assert.equal(await page.$eval("#codes", (c) => c.value), "a1234");
  assert.equal(await read(), keysRead, "the program read no key");
  assertSameScreen(await shownScreen(page), reference("x"));
  // Back to the screen: its keys are the program's again.
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  assert.equal(await focused(), "screen");
  await press(page, "a", "1");
  assertSameScreen(await shownScreen(page), reference("xa1"));
  await page.click("#codes");
  assert.equal(await focused(), "codes");
  await page.click("#screen");
  assert.equal(await focused(), "screen");
  await press(page, "2");
  assertSameScreen(await shownScreen(page), reference("xa12"));
  // The screen shows where the focus is.
  const outline = await page.$eval("#screen", (c) => getComputedStyle(c).outlineStyle);
  assert.equal(outline, "solid");
  await page.close();
});

test("the screen keeps its pixels with the panel open and busy", { timeout: kTestMs }, async () => {
  const page = await openPanel(1200, 700);
  await pasteInto(page, manyCodes(200));
  await page.click("#screen");
  await press(page, "x", "c");
  for (const key of "1234\r56\r78\r".split("")) await press(page, key === "\r" ? "Enter" : key);
  const want = reference("xc1234\r56\r78\r");
  const screen = await shownScreen(page);
  assertSameScreen(screen, want);
  const canvas = await assertCanvasShows(page, screen);
  // The screen has the page beside the panel, 4:3.
  const panelLeft = await page.$eval("#panel", (p) => p.getBoundingClientRect().left);
  assert.equal(canvas.width, Math.round(panelLeft));
  assert.equal(canvas.box.w, Math.min(canvas.width, Math.floor((canvas.height * 4 + 1) / 3)));
  await page.close();
});
