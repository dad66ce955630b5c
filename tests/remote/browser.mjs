// The remote page in a real browser (Debian's Chromium, driven by
// Playwright's core), as a person with the address would use it. Talks to
// the test that started it in lines: it says what it did ("CHANGED name
// value", "REFUSED what how", "SEEN name value") and waits for the test's
// "OK" after each change, or its "SET name value" once the test has changed
// the window itself.
//
//   node browser.mjs BASE TOKEN [SHOTS_DIR]
import { chromium } from "playwright-core";
import { createInterface } from "node:readline";

const [base, token, shots] = process.argv.slice(2);
const input = createInterface({ input: process.stdin });
const pending = [];
const waiting = [];
input.on("line", (line) => (waiting.length ? waiting.shift()(line) : pending.push(line)));
const next = () => new Promise((resolve) => (pending.length ? resolve(pending.shift()) : waiting.push(resolve)));
const say = (line) => process.stdout.write(line + "\n");
async function told(line) {
  say(line);
  const answer = await next();
  if (answer !== "OK") throw new Error(`after "${line}" the test said "${answer}"`);
}

const browser = await chromium.launch({
  executablePath: process.env.FB_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox"],
});
try {
  const context = await browser.newContext();
  const page = await context.newPage();

  // Without the token and with a wrong one: refused, and told nothing.
  for (const [what, address] of [
    ["no-token", base + "/"],
    ["wrong-token", base + "/?token=" + "0".repeat(32)],
    ["no-token-api", base + "/api/state"],
  ]) {
    const response = await page.goto(address);
    say(`REFUSED ${what} ${response.status()} ${JSON.stringify((await response.text()).trim())}`);
  }

  // A page of another site that holds the token still cannot open the
  // page's WebSocket: its Origin is its own.
  await page.route("http://foreign.test/**", (route) =>
    route.fulfill({ contentType: "text/html", body: "<!DOCTYPE html><title>foreign</title>" }),
  );
  await page.goto("http://foreign.test/");
  const foreign = await page.evaluate(
    (url) =>
      new Promise((resolve) => {
        const ws = new WebSocket(url);
        ws.onopen = () => resolve("open");
        ws.onerror = () => resolve("refused");
      }),
    base.replace(/^http/, "ws") + "/ws?token=" + token,
  );
  say(`REFUSED foreign-origin ${foreign} ""`);

  // The page itself, opened with the address the program printed.
  await page.goto(base + "/?token=" + token);
  await page.waitForSelector("body[data-ready=true]");
  say(`ADDRESS ${page.url()} ${JSON.stringify(await page.evaluate(() => document.cookie))}`);
  const cookie = (await context.cookies()).find((c) => c.name === "flickerbox_token");
  say(`COOKIE httpOnly=${cookie && cookie.httpOnly} sameSite=${cookie && cookie.sameSite}`);

  // Page -> window: a slider moved (by the keyboard, as a hand on it would),
  // a box ticked, a source chosen, a number typed beyond its range.
  const slider = page.locator("#value-intensity input[type=range]");
  await slider.focus();
  await slider.fill("321");
  await told("CHANGED intensity 321");
  await slider.press("ArrowRight");
  await told("CHANGED intensity 322");
  await page.locator("#value-glow input[type=checkbox]").check();
  await told("CHANGED glow true");
  await page.locator('#value-source button[data-choice="picture"]').click();
  await told("CHANGED source picture");
  const width = page.locator("#value-picture_width input[type=number]");
  await width.fill("99999");
  await width.press("Enter");
  await told("CHANGED picture_width 1024");
  // What the window kept shows on the page, in the box still focused.
  await page.waitForFunction(
    () => document.querySelector("#value-picture_width input[type=number]").value === "1024",
    null,
    { timeout: 60000 },
  );

  // Window -> page: the test changes the window; the page follows.
  for (;;) {
    say("READY");
    const line = await next();
    if (line === "DONE") break;
    const [, name, value] = line.split(" ");
    await page.waitForFunction(
      ([name, value]) => {
        const row = document.getElementById("value-" + name);
        if (!row) return false;
        const number = row.querySelector("input[type=number]");
        const check = row.querySelector("input[type=checkbox]");
        if (row.tagName === "OUTPUT") return row.textContent === value;
        if (number) return number.value === value;
        if (check) return String(check.checked) === value;
        const on = row.querySelector("button[aria-pressed=true]");
        return !!on && on.dataset.choice === value;
      },
      [name, value],
      { timeout: 60000 },
    );
    say(`SEEN ${name} ${value}`);
  }

  if (shots) {
    for (const [name, width, height] of [
      ["remote-phone.png", 390, 844],
      ["remote-desktop.png", 1280, 800],
    ]) {
      await page.setViewportSize({ width, height });
      await page.screenshot({ path: `${shots}/${name}`, fullPage: name.includes("phone") });
    }
  }
  say("FINISHED");
} finally {
  await browser.close();
  // The test's end of stdin stays open: nothing else would end the loop.
  input.close();
}
