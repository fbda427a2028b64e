"""The 32-bit build, the one that ships, draws exactly what the x64 build draws.

Both builds run the demo HUD (every item kind: statistics with colour ranges,
groups with and without line breaks, popups, lines, cards, notes icons, the menu
icon) over the same test table, each under its own Wine on its own display, and
their covers are compared pixel by pixel. Only the 32-bit route of scripts/test.sh
can run both: the 32-bit Wine there runs through the emulator, in whose namespace
the 64-bit Wine runs as usual."""

import os
import sys
import time
import unittest

import harness
from hudsession import TableSession
from pngfile import write_png

sys.path.insert(0, str(harness.REPO / "demo"))
import run_demo  # noqa: E402

PICTURES = harness.REPO / "build" / "e2e-builds-alike"


def settled_cover(env, session, table_shot, timeout=120):
    """The cover's pixels once two screenshots a second apart agree."""
    previous = None
    deadline = time.monotonic() + timeout
    while True:
        width, height, pixel = run_demo.cover_pixels(env.screenshot(), session, table_shot)
        current = (width, height, [pixel(x, y) for y in range(height) for x in range(width)])
        if current == previous or time.monotonic() > deadline:
            return current
        previous = current
        time.sleep(1)


class BuildsAlike(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.environ.get("HUD_I386_EMULATED") != "1":
            raise unittest.SkipTest("both builds run side by side only on the 32-bit route through the emulator")
        missing = [str(path) for path in (harness.REPO / "build" / "native" / "tools" / "assetgen" / "assetgen",)
                   if not path.is_file()]
        missing += ["%s (%s)" % (name, arch) for arch in ("win32", "win64") for name in
                    ("GlimmerstackHud.exe", "hudctl.exe", "testtable.exe")
                    if harness.program(name, harness.BUILDS[arch]) is None]
        if missing:
            raise unittest.SkipTest("not built: " + ", ".join(missing))

    def cover_of(self, arch, data):
        if arch == harness.WINEARCH:
            env = harness.environment()
        else:
            env = harness.WineEnvironment(arch=arch).start()
            self.addCleanup(env.stop)
        session = TableSession(env)
        try:
            table_shot = run_demo.show_demo(env, session, data)
            return settled_cover(env, session, table_shot)
        finally:
            session.close()

    def test_the_demo_cover_is_the_same_on_both_builds(self):
        data = harness.data_directory(self)
        run_demo.make_data(data)
        covers = {arch: self.cover_of(arch, data) for arch in ("win64", "win32")}

        PICTURES.mkdir(parents=True, exist_ok=True)
        for arch, (width, height, pixels) in covers.items():
            write_png(PICTURES / ("demo-%s.png" % arch), width, height,
                      lambda x, y, p=pixels, w=width: (*p[y * w + x], 255))
        (width, height, x64), (width32, height32, x86) = covers["win64"], covers["win32"]
        self.assertEqual((width32, height32), (width, height))
        # The table under the cover is the same felt on both, so a cover that did not
        # draw would still differ: it would show no statistics at all.
        self.assertGreater(len(set(x86)), 20, "the 32-bit cover shows hardly any colours: not drawn?")
        differing = [(i % width, i // width, a, b) for i, (a, b) in enumerate(zip(x64, x86)) if a != b]
        self.assertEqual(differing[:10], [], "%d of %d pixels differ (x, y, x64, 32-bit); both in %s"
                         % (len(differing), len(x64), PICTURES))


if __name__ == "__main__":
    unittest.main()
