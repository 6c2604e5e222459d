#!/usr/bin/python3
"""Renders a cruise report and the pictures of its drops in headless Chromium
and checks the rendered page through its DOM.

  check_report.py --xbt PATH/xbt --out DIR FILE... [--call-sign SIGN]

Makes DIR/cruise.html (xbt report), DIR/section.svg (xbt section) and
DIR/drops.svg (xbt plot, every drop overlaid), renders each to PNG beside
it, then loads the report at 1280 px with a measuring script appended to a
copy and reads what it wrote into the DOM (chromium --dump-dom):
  - the table has one row per drop, and one profile per drop follows;
  - every picture has a size and alt text (an aria-label, a <title>);
  - no element reaches past the page's width;
  - the summary, the map and the section are there.
Exit 0 when every check holds, 1 when one fails, 77 (skipped) without
Chromium.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

WIDTH = 1280

MEASURE = r"""
<script>
(function () {
  const out = {};
  out.rows = document.querySelectorAll('#drop-table tbody tr').length;
  out.profiles = document.querySelectorAll('article.drop svg').length;
  out.sections = ['summary', 'map', 'section', 'drops', 'profiles']
      .filter(id => document.getElementById(id) !== null);
  out.viewport = document.documentElement.clientWidth;
  out.scrollWidth = document.documentElement.scrollWidth;
  out.images = [];
  document.querySelectorAll('svg[role=img], img').forEach(function (e) {
    const box = e.getBoundingClientRect();
    const title = e.querySelector('title');
    out.images.push({
      label: e.getAttribute('aria-label') || e.getAttribute('alt') || '',
      title: title ? title.textContent : '',
      width: box.width, height: box.height});
  });
  out.overflowing = [];
  document.querySelectorAll('body *').forEach(function (e) {
    if (e.closest('svg') && e.tagName.toLowerCase() !== 'svg') return;
    const box = e.getBoundingClientRect();
    if (box.right > out.viewport + 0.5 || box.left < -0.5)
      out.overflowing.push(e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + ' ' +
                           Math.round(box.left) + '..' + Math.round(box.right));
  });
  const pre = document.createElement('pre');
  pre.id = 'xbt-checks';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>
"""


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def browser_command(browser, profile):
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile]
    if os.getuid() == 0:
        command.append("--no-sandbox")
    return command


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=240, **kwargs)


def svg_size(path):
    with open(path, encoding="utf-8") as f:
        head = f.read(4000)
    width = re.search(r'<svg[^>]* width="(\d+)"', head)
    height = re.search(r'<svg[^>]* height="(\d+)"', head)
    return int(width.group(1)), int(height.group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xbt", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--call-sign", default="TEST")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    browser = chromium()
    if browser is None:
        print("check_report: chromium is not installed: skipped")
        return 77
    os.makedirs(args.out, exist_ok=True)
    report = os.path.join(args.out, "cruise.html")
    section = os.path.join(args.out, "section.svg")
    drops = os.path.join(args.out, "drops.svg")
    failures = []
    for command in ([args.xbt, "report", "--call-sign", args.call_sign, "-o", report],
                    [args.xbt, "section", "--call-sign", args.call_sign, "-o", section],
                    [args.xbt, "plot", "--call-sign", args.call_sign, "-o", drops]):
        done = run(command + args.files)
        if done.returncode != 0 or not os.path.exists(command[-1]):
            failures.append(" ".join(command[:2]) + " failed: " + done.stderr.decode())
    if failures:
        print("\n".join(failures))
        return 1

    with tempfile.TemporaryDirectory() as scratch:
        # Each picture to PNG, at its own size; the report at a laptop's width.
        shots = [(report, WIDTH, 2400)] + [(p,) + svg_size(p) for p in (section, drops)]
        for index, (path, width, height) in enumerate(shots):
            png = os.path.splitext(path)[0] + ".png"
            profile = os.path.join(scratch, "profile%d" % index)
            os.makedirs(profile)
            done = run(browser_command(browser, profile) +
                       ["--screenshot=" + png, "--window-size=%d,%d" % (width, height),
                        "file://" + os.path.abspath(path)])
            if not os.path.exists(png) or os.path.getsize(png) == 0:
                failures.append("no picture of %s: %s" % (path, done.stderr.decode()[-400:]))

        with open(report, encoding="utf-8") as f:
            page = f.read()
        measured = os.path.join(scratch, "measured.html")
        with open(measured, "w", encoding="utf-8") as f:
            f.write(page.replace("</body>", MEASURE + "</body>"))
        profile = os.path.join(scratch, "dom")
        os.makedirs(profile)
        done = run(browser_command(browser, profile) +
                   ["--dump-dom", "--window-size=%d,1000" % WIDTH, "file://" + measured])
    found = re.search(r'<pre id="xbt-checks">(.*?)</pre>', done.stdout.decode(), re.S)
    if not found:
        failures.append("the page's measurements are not in its DOM: " + done.stderr.decode()[-400:])
        print("\n".join(failures))
        return 1
    text = found.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
    checks = json.loads(text.replace("&amp;", "&"))

    expected = len(re.findall(r'<tr class="drop-row">', page))
    if checks["rows"] != expected or expected == 0:
        failures.append("the table has %d rows for %d drops" % (checks["rows"], expected))
    if checks["profiles"] != checks["rows"]:
        failures.append("%d profiles for %d drops" % (checks["profiles"], checks["rows"]))
    missing = {"summary", "map", "section", "drops", "profiles"} - set(checks["sections"])
    if missing:
        failures.append("missing from the page: " + ", ".join(sorted(missing)))
    if checks["images"] == [] or len(checks["images"]) != checks["rows"] + 2:
        failures.append("%d pictures for %d drops" % (len(checks["images"]), checks["rows"]))
    for image in checks["images"]:
        if not (image["width"] > 0 and image["height"] > 0):
            failures.append("a picture without a size: " + image["label"][:80])
        if not image["label"] or not image["title"]:
            failures.append("a picture without alt text (%gx%g)" % (image["width"], image["height"]))
    if checks["viewport"] != WIDTH:
        failures.append("the page was laid out %d px wide, not %d" % (checks["viewport"], WIDTH))
    if checks["scrollWidth"] > checks["viewport"]:
        failures.append("the page is %d px wide at %d" % (checks["scrollWidth"], checks["viewport"]))
    for element in checks["overflowing"][:10]:
        failures.append("reaches past the page's width: " + element)

    if failures:
        print("\n".join(failures))
        return 1
    print("check_report: %d drops, %d pictures, %d px wide: 1 passed, 0 failed"
          % (checks["rows"], len(checks["images"]), checks["scrollWidth"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
