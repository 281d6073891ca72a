// The picture: frame 620 of scripts/lib/screenshot.keys (the view of
// scripts/run and of the README's screenshot) in Chromium, against the
// Linux program's frame 620 of the same key file at the same size.
//
// Tolerance. Both programs draw the same triangles with the same vertex
// colours (GL's lighting equation, in float on both) and the same texels
// (the same libjpeg-turbo decodes the same files), so the scene itself,
// the room, its lighting and where everything stands, must agree. What two
// rasterisers may do differently is at edges and in texture filtering:
// which pixels an edge covers (Mesa's llvmpipe and SwiftShader snap vertices
// to different sub-pixel grids), and the bilinear weights between texels
// (each keeps them to its own few bits), which on the bricks' sharp
// mortar lines moves a pixel by a few levels. So a pixel passes when no
// channel differs by more than 16 levels, and 99 % of the pixels must pass:
// a shifted view, a wrong light, a missing texture or a misplaced ball fail
// far more than 1 %.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const { open, frame, pixel, exitCode } = require("./harness");
const { linuxFrame } = require("./linux");

const KEYS = path.join(__dirname, "..", "..", "scripts", "lib", "screenshot.keys");
const FRAME = 620;
const LEVELS = 16, SHARE = 0.99;

test(`frame ${FRAME} of screenshot.keys is the Linux screenshot's within ${LEVELS} levels`, async () => {
  const keys = fs.readFileSync(KEYS);
  const linux = await linuxFrame({ keys, frames: FRAME });
  const run = await open(`?replay=run.keys&frames=${FRAME}&fps=1000`, { files: { "run.keys": keys } });
  try {
    const page = await frame(run.page, FRAME);
    assert.strictEqual(page.frame, FRAME);
    assert.deepStrictEqual([page.width, page.height], [linux.width, linux.height]);
    let within = 0, worst = 0;
    for (let y = 0; y < page.height; ++y) {
      for (let x = 0; x < page.width; ++x) {
        const a = pixel(page, x, y), b = pixel(linux, x, y);
        const d = Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2]));
        if (d <= LEVELS) ++within;
        worst = Math.max(worst, d);
      }
    }
    const share = within / (page.width * page.height);
    assert.ok(share >= SHARE, `${(share * 100).toFixed(2)} % of the pixels within ${LEVELS} levels ` +
                              `(the worst differs by ${worst})`);
    assert.strictEqual(await exitCode(run.page), 0);
  } finally {
    await run.close();
  }
});
