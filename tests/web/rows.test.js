// ?replay with ?trace: the page replays a key file served beside it and
// offers the rows as a download, byte for byte the Linux quelvarn-trace's
// rows of the same key file and frames.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { LINUX_BUILD, open, exitCode } = require("./harness");

const ROOT = path.join(__dirname, "..", "..");
const RUNS = [
  { keys: path.join(ROOT, "scripts", "lib", "screenshot.keys"), frames: 620 },
  { keys: path.join(ROOT, "docs", "collision-trace.keys"), frames: 1500 },
];

for (const { keys, frames } of RUNS) {
  test(`?replay=${path.basename(keys)}&trace: the Linux trace's rows of ${frames} frames`, async () => {
    const linux = execFileSync(path.join(LINUX_BUILD, "tools", "trace", "quelvarn-trace"),
                               ["--keys", keys, "--frames", String(frames)], { maxBuffer: 1 << 28 });
    const run = await open(`?replay=run.keys&trace&frames=${frames}&fps=1000`,
                           { files: { "run.keys": fs.readFileSync(keys) } });
    try {
      assert.strictEqual(await exitCode(run.page), 0);
      await run.page.waitForSelector("#trace:not([hidden])");
      const download = await run.page.$eval("#trace", a => a.getAttribute("download"));
      assert.strictEqual(download, "trace.csv");
      const rows = await run.page.$eval("#trace", a => fetch(a.href).then(r => r.text()));
      const want = linux.toString("latin1");
      if (rows !== want) {
        const got = rows.split("\n"), expected = want.split("\n");
        const at = got.findIndex((line, i) => line !== expected[i]);
        assert.fail(`row ${at} differs: page ${JSON.stringify(got[at])}, Linux ${JSON.stringify(expected[at])}`);
      }
    } finally {
      await run.close();
    }
  });
}

// ?record offers the key events as a key file; replayed, it gives the run.
test("?record offers the keys pressed as record.keys", async () => {
  const run = await open("?record");
  try {
    await run.page.waitForFunction(() => window.quelvarn.frames > 3);
    await run.page.focus("#canvas");
    await run.page.keyboard.down("ArrowLeft");
    await run.page.waitForFunction(() => window.quelvarn.frames > 10);
    await run.page.keyboard.up("ArrowLeft");
    await run.page.keyboard.press("l");
    await run.page.keyboard.press("Escape");
    assert.strictEqual(await exitCode(run.page), 0);
    await run.page.waitForSelector("#record:not([hidden])");
    assert.strictEqual(await run.page.$eval("#record", a => a.getAttribute("download")), "record.keys");
    const text = await run.page.$eval("#record", a => fetch(a.href).then(r => r.text()));
    assert.match(text, /^\d+ down Left$/m);
    assert.match(text, /^\d+ up Left$/m);
    assert.match(text, /^\d+ char l$/m);
  } finally {
    await run.close();
  }
});
