// quelvarn-trace built for Node against the Linux build's quelvarn-trace:
// the same rows byte for byte and the same exit code, for free flight and
// for every key file in tests/, docs/ and scripts/lib/. QUELVARN_WEB_TRACE_FRAMES sets the
// free flight's length (scripts/stress --web runs 1,000,000 frames).
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { spawnSync } = require("node:child_process");

const ROOT = path.resolve(__dirname, "..", "..");
const WEB_TRACE = path.join(process.env.QUELVARN_WEB_BUILD, "tools", "trace", "quelvarn-trace.js");
const LINUX_TRACE = path.join(process.env.QUELVARN_LINUX_BUILD, "tools", "trace", "quelvarn-trace");
const FREE_FLIGHT = Number(process.env.QUELVARN_WEB_TRACE_FRAMES || 20000);

function run(command, args) {
  const r = spawnSync(command, args, { maxBuffer: 1 << 30 });
  if (r.error) throw r.error;
  return r;
}

// Runs both with the same arguments; on a difference names the first row.
function sameRows(args, what = args.join(" ")) {
  const linux = run(LINUX_TRACE, args);
  const web = run(process.execPath, [WEB_TRACE, ...args]);
  assert.strictEqual(web.status, linux.status,
                     `${what}: exit codes differ; Node's stderr: ${web.stderr}; Linux's: ${linux.stderr}`);
  assert.strictEqual(web.stderr.toString(), linux.stderr.toString(), `${what}: stderr differs`);
  if (!web.stdout.equals(linux.stdout)) {
    const a = linux.stdout.toString().split("\n"), b = web.stdout.toString().split("\n");
    let i = 0;
    while (i < a.length && a[i] === b[i]) ++i;
    assert.fail(`${what}: the rows differ first at line ${i + 1}:\n  Linux: ${a[i]}\n  Node:  ${b[i]}`);
  }
  return linux.stdout.length;
}

// Key files: those whose first event line is FRAME down|up|char ...
function keyFiles() {
  const found = [];
  const walk = dir => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        if (entry.name !== "node_modules") walk(file);
      } else if (/\.(keys|txt)$/.test(entry.name)) {
        const first = fs.readFileSync(file, "utf8").split("\n").find(l => l.trim() && !l.startsWith("#"));
        if (first && /^\d+ (down|up|char) \S/.test(first)) found.push(file);
      }
    }
  };
  walk(path.join(ROOT, "tests"));
  walk(path.join(ROOT, "docs"));
  walk(path.join(ROOT, "scripts", "lib"));
  return found;
}

// The last frame a key file names, so that every event is delivered.
function lastFrame(file) {
  return fs.readFileSync(file, "utf8").split("\n")
      .filter(l => /^\d+ /.test(l)).reduce((m, l) => Math.max(m, Number(l.split(" ")[0])), 0);
}

test(`free flight, ${FREE_FLIGHT} frames: the Linux rows`, () => {
  assert.ok(sameRows(["--frames", String(FREE_FLIGHT)]) > FREE_FLIGHT * 40);
});

test("every key file in tests/, docs/ and scripts/lib/: the Linux rows", () => {
  const files = keyFiles();
  assert.ok(files.length >= 5, `only ${files.length} key files found`);
  for (const file of files) {
    // Past the last event the camera stands still; 20,000 more frames of the
    // ball's flight from there.
    sameRows(["--frames", String(lastFrame(file) + 20000), "--keys", file], path.relative(ROOT, file));
  }
});

test("every K-th row, and a refused option, as on Linux", () => {
  sameRows(["--frames", "30000", "--every", "7", "--keys", path.join(ROOT, "tests", "stress", "trace-keys.txt")]);
  sameRows(["--frames", "nine"]);
});
