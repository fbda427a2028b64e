"""The client's connection to the real HUD under Wine: start-up, log, keep-alives,
command batches, flow control through the server area, and the end of the process."""

import statistics
import unittest

import harness

SKIP = harness.requires_programs("GlimmerstackHud.exe", "hudctl.exe")


@unittest.skipIf(SKIP, SKIP)
class ConnectionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.env = harness.environment()

    def run_hud(self, script, *options, **kwargs):
        run = self.env.hudctl(script, *options, **kwargs)
        self.assertEqual(run.returncode, 0, run.describe())
        return run

    def test_log_keep_alives_bad_lines_and_exit(self):
        directory = harness.data_directory(self)
        run = self.run_hud([
            "!sleep 300",
            "GSKH:Directory\t" + harness.win_path(directory),
            "this line is no command",
            "!flush",
            "GSKH:Base\t7",
            "!sleep 1500",
            "!close",
            "!wait-exit 5000",
        ])
        log = harness.read_log(directory)
        self.assertGreaterEqual(len(log), 2, run.describe())
        # Nothing is logged before the client names the directory.
        self.assertEqual((log[0].category, log[0].message[:11]), ("System", "Build date:"))
        self.assertEqual((log[1].category, log[1].message), ("HudExe", "Hud process began."))
        messages = [(line.category, line.message) for line in log]
        self.assertIn(("IPCServer", "NOT executed: this line is no command"), messages)
        # The batch after the bad one still ran.
        self.assertIn(("IPCServer", "Successfully executed: GSKH:Base\t7"), messages)

        pings = run.pings()
        self.assertGreaterEqual(len(pings), 10, run.describe())
        gap = harness.median_gap(pings)
        self.assertTrue(60 <= gap <= 200, "median keep-alive gap %.1f ms" % gap)

        exits = run.info("server exited")
        self.assertEqual(len(exits), 1, run.describe())
        closed = run.info("closed the conversation")[0].time_ms
        self.assertLess(exits[0].time_ms - closed, 1500, run.describe())

    def test_performance_option_moves_commands_to_the_gui_thread(self):
        directory = harness.data_directory(self)
        run = self.run_hud([
            "GSKH:Directory\t" + harness.win_path(directory),
            "GSKH:Base\t1",
            "!flush",
            "GSKH:PerformanceOption\t1",
            "!flush",
            "!sleep 300",
            "GSKH:Base\t2",
            "!flush",
            "GSKH:PerformanceOption\t0",
            "!flush",
            "GSKH:Base\t3",
            "!flush",
            "!sleep 300",
            "!close",
            "!wait-exit 5000",
        ])
        log = harness.read_log(directory)
        by_message = {line.message: line for line in log}
        self.assertIn("Exiting thread due to performance option.", by_message, run.describe())
        first = by_message["Successfully executed: GSKH:Base\t1"]
        self.assertNotEqual(first.thread, "Hud Main")
        for later in ("GSKH:Base\t2", "GSKH:Base\t3"):
            line = by_message.get("Successfully executed: " + later)
            self.assertIsNotNone(line, later)
            self.assertEqual(line.thread, "Hud Main", later)
        self.assertTrue(run.info("server exited"), run.describe())

    def test_a_client_that_pauses_reading_gets_every_keep_alive_afterwards(self):
        run = self.run_hud([
            "!sleep 500",
            "!pause-reading 3000",
            "!sleep 600",
            "!close",
            "!wait-exit 5000",
        ])
        pings = run.pings()
        gaps = [b.time_ms - a.time_ms for a, b in zip(pings, pings[1:])]
        # One long silence while the area stayed full...
        pause_index = max(range(len(gaps)), key=gaps.__getitem__)
        self.assertGreater(gaps[pause_index], 2500, run.describe())
        # ...then everything queued meanwhile arrives at once in one write.
        burst = [ping for ping in pings if ping.time_ms == pings[pause_index + 1].time_ms]
        self.assertGreaterEqual(len(burst), 20, run.describe())
        # Nothing was lost: about one keep-alive per 100 ms over the whole conversation.
        span = pings[-1].time_ms - pings[0].time_ms
        self.assertGreaterEqual(len(pings), span / 100 * 0.8, run.describe())

    def test_a_client_without_its_area_keeps_receiving_and_still_ends_the_process(self):
        run = self.run_hud([
            "!sleep 4500",
            "!close",
            "!wait-exit 5000",
        ], "--no-area")
        pings = run.pings()
        connected = run.info("connected")[0].time_ms
        # The server gave up on the client area after about three seconds and went on.
        self.assertTrue(any(ping.time_ms > connected + 3500 for ping in pings), run.describe())
        self.assertTrue(run.info("server exited"), run.describe())

    def test_hudctl_fails_clearly_without_a_server(self):
        run = self.env.hudctl(["!sleep 10"], "--connect-timeout", "1500", start_server=False)
        self.assertEqual(run.returncode, 2, run.describe())
        self.assertIn("cannot reach the DDE service", run.stderr)


if __name__ == "__main__":
    unittest.main()
