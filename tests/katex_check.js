// Renders each formula of a JSON list read from standard input with KaTeX, strictly, and prints
// a JSON list of the failures: [index, message]. KaTeX is Debian's (`NODE_PATH=/usr/share/nodejs`).
const katex = require("katex");

let input = "";
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
  const failures = [];
  JSON.parse(input).forEach((formula, index) => {
    try {
      katex.renderToString(formula, {displayMode: true, throwOnError: true, strict: "error"});
    } catch (error) {
      failures.push([index, error.message]);
    }
  });
  process.stdout.write(JSON.stringify(failures));
});
