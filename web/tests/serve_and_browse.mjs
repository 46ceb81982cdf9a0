// The page's test bench, shared by the tests and the benchmark: a static
// server for the web build on a free loopback port, and headless Chromium
// with a profile of its own.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

// Serves the files at the top of `dir`; resolves to { server, origin }.
export function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://127.0.0.1").pathname) || "index.html";
    const file = path.join(dir, name);
    if (!fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "Content-Type": kTypes[path.extname(name)] ?? "application/octet-stream",
      "Cache-Control": "no-store",
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({ server, origin: `http://127.0.0.1:${server.address().port}` });
    });
  });
}

function findOnPath(name) {
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    const candidate = path.join(dir, name);
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error(`${name} is not on PATH; set CHROMIUM`);
}

// Starts the browser (CHROMIUM, else chromium on PATH); `close` ends it and
// removes its profile.
export async function launch(timeout) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium refuses root otherwise
  try {
    const browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || findOnPath("chromium"),
      headless: true, args, userDataDir: profile, timeout,
    });
    return {
      browser,
      // Ends the browser, by force when a hung page keeps it from closing.
      async close() {
        const killer = setTimeout(() => browser.process()?.kill("SIGKILL"), 5000);
        try {
          await browser.close();
        } catch {
          browser.process()?.kill("SIGKILL");
        } finally {
          clearTimeout(killer);
          fs.rmSync(profile, { recursive: true, force: true });
        }
      },
    };
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
}
