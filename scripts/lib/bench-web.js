// scripts/bench-web's measurements, each run in a Chromium of its own with
// the frame-rate limit and the GPU's vsync off, the two programs taking
// turns: the page's frames a second (index.html: frames on
// requestAnimationFrame) against the same build's frame in a plain loop
// (bare-loop.html: each frame right after the last, the browser given only
// a moment between them), the time from navigation to the first frame, and
// the sizes of the .js and .wasm.
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { serve, launch } = require("./web-page");

const [dir, runsText = "5", secondsText = "4"] = process.argv.slice(2);
const RUNS = Number(runsText), SECONDS = Number(secondsText);
const UNLIMITED = ["--disable-frame-rate-limit", "--disable-gpu-vsync"];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const m = sorted.length >> 1;
  return sorted.length % 2 ? sorted[m] : (sorted[m - 1] + sorted[m]) / 2;
}

async function measure(url) {
  const browser = await launch(UNLIMITED);
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.quelvarn && window.quelvarn.frames > 30, { timeout: 120000 });
    const result = await page.evaluate(seconds => new Promise(resolve => {
      const f0 = window.quelvarn.frames, t0 = performance.now();
      setTimeout(() => resolve({
        fps: (window.quelvarn.frames - f0) * 1000 / (performance.now() - t0),
        firstFrameMs: window.quelvarn.firstFrameMs,
      }), seconds * 1000);
    }), SECONDS);
    return result;
  } finally {
    await browser.close();
  }
}

(async () => {
  const server = await serve(dir);
  const page = [], bare = [], first = [];
  for (let run = 0; run < RUNS; ++run) {
    const p = await measure(server.url + "index.html");
    const b = await measure(server.url + "bare-loop.html");
    page.push(p.fps);
    bare.push(b.fps);
    first.push(p.firstFrameMs);
    console.log(`run ${run + 1}: page ${p.fps.toFixed(0)} frames/s, plain loop ${b.fps.toFixed(0)} frames/s, ` +
                `first frame after ${p.firstFrameMs.toFixed(0)} ms`);
  }
  await server.close();
  const mp = median(page), mb = median(bare);
  console.log(`median of ${RUNS} runs of ${SECONDS} s each:`);
  console.log(`  page (requestAnimationFrame)  ${mp.toFixed(0)} frames/s`);
  console.log(`  plain loop, same build        ${mb.toFixed(0)} frames/s`);
  console.log(`  page / plain loop             ${(mp / mb).toFixed(2)}`);
  console.log(`  navigation to first frame     ${median(first).toFixed(0)} ms`);
  for (const name of ["quelvarn.js", "quelvarn.wasm"]) {
    const bytes = fs.readFileSync(path.join(dir, name));
    console.log(`  ${name.padEnd(14)} ${(bytes.length / 1024).toFixed(1)} KiB, ` +
                `gzip -9 ${(zlib.gzipSync(bytes, { level: 9 }).length / 1024).toFixed(1)} KiB`);
  }
})().catch(error => {
  console.error(`bench-web: ${error.message}`);
  process.exit(1);
});
