// Every way the page's run ends: Escape, a missing or bad image (the error
// box, then exit code 1), and a bad query string (the desktop's message, no
// run). document.body.dataset.exitCode is the desktop's exit code each time.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const { open, frames, waitForFrames, exitCode, press } = require("./harness");

test("Escape ends the run with exit code 0 and stops the frames", async () => {
  const run = await open();
  try {
    await waitForFrames(run.page, 5);
    await press(run.page, "Escape");
    assert.strictEqual(await exitCode(run.page), 0);
    assert.ok(await run.page.$eval("#ended", e => !e.hidden && /has ended/.test(e.textContent)));
    assert.ok(await run.page.$eval("#again", e => !e.hidden));
    const stopped = await frames(run.page);
    await new Promise(resolve => setTimeout(resolve, 500));
    assert.strictEqual(await frames(run.page), stopped, "frames went on after the end");
  } finally {
    await run.close();
  }
});

// The box names the file as the page looked for it: its URL.
const BAD_IMAGES = [
  { name: "missing wall.jpg", files: { "wall.jpg": null },
    text: url => `Picture ${url}wall.jpg not found !!!` },
  { name: "a wall.jpg that is no JPEG", files: { "wall.jpg": Buffer.from("not a picture at all") },
    text: () => /wall\.jpg/ },
];

for (const bad of BAD_IMAGES) {
  test(`${bad.name}: the error box, then exit code 1 on OK`, async () => {
    const run = await open("", { files: bad.files });
    try {
      const box = await run.page.waitForSelector('[role="alertdialog"]:not([hidden])');
      const title = await run.page.$eval("#error-title", e => e.textContent);
      assert.strictEqual(title, "Error");
      const text = await run.page.$eval("#error-text", e => e.textContent);
      const expected = bad.text(run.server.url);
      if (expected instanceof RegExp)
        assert.match(text, expected);
      else
        assert.strictEqual(text, expected);
      assert.strictEqual(await run.page.evaluate(() => document.body.dataset.exitCode), undefined,
                         "the run ended before OK");
      assert.strictEqual(await frames(run.page), 0);
      await (await box.$("button")).click();
      assert.strictEqual(await exitCode(run.page), 1);
    } finally {
      await run.close();
    }
  });
}

// The desktop's own messages for the same command line.
const BAD_QUERIES = [
  ["?fps=0", "quelvarn: --fps: '0' is not a number from 1 to 1000"],
  ["?frames", "quelvarn: --frames needs a value (see --help)"],
  ["?bogus", "quelvarn: unknown option '--bogus' (see --help)"],
];

for (const [query, message] of BAD_QUERIES) {
  test(`${query}: the desktop's message, exit code 2, no run`, async () => {
    const run = await open(query);
    try {
      assert.strictEqual(await exitCode(run.page), 2);
      const shown = await run.page.$eval("#messages", e => e.textContent);
      assert.ok(shown.includes(message), `the page shows ${JSON.stringify(shown)}`);
      assert.strictEqual(await frames(run.page), 0);
    } finally {
      await run.close();
    }
  });
}
