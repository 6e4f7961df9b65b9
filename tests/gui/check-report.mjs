// Checks one self-test report line: its run key true, its "checks" the
// expected labels in order and its "count" their number ("none" for a report
// without a count). A label "re:PATTERN" stands for one that carries measured
// values: the pattern must match that label whole.
//   REPORT=… KEY=… LABELS=file[:file…] COUNT_MODE=count|none node check-report.mjs
import { readFileSync } from "node:fs";

const report = JSON.parse(process.env.REPORT);
const expected = process.env.LABELS.split(":")
  .filter((f) => f !== "")
  .flatMap((f) => readFileSync(f, "utf8").split("\n"))
  .filter((l) => l !== "");
const problems = [];
if (report[process.env.KEY] !== true) problems.push(`${process.env.KEY} is not true`);
const checks = report.checks;
if (!Array.isArray(checks)) {
  problems.push("no checks list");
} else {
  const matches = (check, label) => label.startsWith("re:")
    ? typeof check === "string" && new RegExp(`^(?:${label.slice(3)})$`).test(check)
    : check === label;
  expected.forEach((label, i) => {
    if (!matches(checks[i], label)) problems.push(`check ${i + 1} is ${JSON.stringify(checks[i])}, expected ${JSON.stringify(label)}`);
  });
  if (checks.length !== expected.length) problems.push(`${checks.length} checks, expected ${expected.length}`);
}
if (process.env.COUNT_MODE === "none") {
  if ("count" in report) problems.push("the report carries a count");
} else if (report.count !== expected.length) {
  problems.push(`count is ${report.count}, expected ${expected.length}`);
}
const keys = Object.keys(report).sort().join(",");
const want = [process.env.KEY, "checks", ...(process.env.COUNT_MODE === "none" ? [] : ["count"])].sort().join(",");
if (keys !== want) problems.push(`report keys are ${keys}, expected ${want}`);
for (const p of problems) console.log(`FAIL: ${p}`);
if (problems.length) process.exit(1);
console.log(`PASS: ${process.env.KEY} reported all ${expected.length} checks`);
