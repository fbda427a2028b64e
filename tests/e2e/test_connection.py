"""The client's connection to the real HUD under Wine: start-up, log, keep-alives,
command batches, flow control through the server area, and the end of the process."""

import collections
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

    # Starting Wine programs is slow on some hosts, so one conversation checks the
    # whole life of a well-behaved client.
    def test_one_conversation_from_start_to_exit(self):
        directory = harness.data_directory(self)
        run = self.run_hud([
            "!sleep 300",
            "GSKH:Directory\t" + harness.win_path(directory),
            "this line is no command",
            "!flush",
            "GSKH:Base\t7",
            "!sleep 1500",
            "!echo pause",
            "!pause-reading 3000",
            "!sleep 600",
            "!echo switch",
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
        self.assertGreaterEqual(len(log), 2, run.describe())
        with self.subTest("the log begins when the client names its directory"):
            self.assertEqual((log[0].category, log[0].message[:11]), ("System", "Build date:"))
            self.assertEqual((log[1].category, log[1].message), ("HudExe", "Hud process began."))

        by_message = {line.message: line for line in log}
        with self.subTest("a bad line is refused and the next batch still runs"):
            self.assertIn("NOT executed: this line is no command", by_message)
            self.assertIn("Successfully executed: GSKH:Base\t7", by_message)
            self.assertNotEqual(by_message["Successfully executed: GSKH:Base\t7"].thread, "Hud Main")

        pause = run.info("echo pause")[0].time_ms
        pings = run.pings()
        with self.subTest("a keep-alive about every 100 ms"):
            before_pause = [ping for ping in pings if ping.time_ms < pause]
            self.assertGreaterEqual(len(before_pause), 10, run.describe())
            gap = harness.median_gap(before_pause)
            self.assertTrue(60 <= gap <= 200, "median keep-alive gap %.1f ms" % gap)

        with self.subTest("keep-alives queued while the client did not read arrive at once"):
            gaps = [b.time_ms - a.time_ms for a, b in zip(pings, pings[1:])]
            longest = max(range(len(gaps)), key=gaps.__getitem__)
            self.assertGreater(gaps[longest], 2500, run.describe())
            # The write left unread at the pause comes first, then the queued ones in one piece.
            after = collections.Counter(ping.time_ms for ping in pings[longest + 1:])
            first_reads = sorted(after)[:2]
            self.assertGreaterEqual(max(after[time] for time in first_reads), 20, run.describe())
            # None lost: about one per 100 ms over the whole conversation.
            span = pings[-1].time_ms - pings[0].time_ms
            self.assertGreaterEqual(len(pings), span / 100 * 0.8, run.describe())

        with self.subTest("after the performance switch commands run on the GUI thread"):
            self.assertIn("Exiting thread due to performance option.", by_message)
            for later in ("GSKH:Base\t2", "GSKH:Base\t3"):
                line = by_message.get("Successfully executed: " + later)
                self.assertIsNotNone(line, later)
                self.assertEqual(line.thread, "Hud Main", later)

        with self.subTest("closing the conversation ends the process"):
            exits = run.info("server exited with code 0")
            self.assertEqual(len(exits), 1, run.describe())
            closed = run.info("closed the conversation")[0].time_ms
            self.assertLess(exits[0].time_ms - closed, 1500, run.describe())

    def test_a_client_that_leaves_in_the_middle_of_its_first_batch_ends_the_process_at_once(self):
        # "new" and a layout, then gone while the batch runs: a thousand text changes
        # (each pauses 1 ms) come before the layout, so the conversation closes in the
        # middle of the batch however quickly the cover for the (invalid) handle fails.
        directory = harness.data_directory(self)
        script = ["GSKH:Directory\t" + harness.win_path(directory),
                  "GSKH:WindowUpdater\t1\tnew\t4660\tStars\tsixmax\t0,0,640,480\t0",
                  "GSKH:TableItem\t5\tnew\tTableItemGroupNL",
                  "GSKH:TableItem\t6\tnew\tTableItemText\ts\t0\t255\t0\t8,74,Tahoma,90,90,false\t0,0\t\t\t0\t0\t"]
        script += ["GSKH:TableItemText\t6\tsetText\t%d" % n for n in range(1000)]
        script += ["GSKH:WindowUpdater\t1\taddTableItem\t5\t0"] * 200
        # Written into the area in one piece: line by line, the server could take
        # a first part before the rest is written and run the rest as a batch of
        # its own, which the close then waits for.
        batch = harness.data_directory(self) / "batch"
        batch.write_bytes("".join(line + "\r\n" for line in script).encode())
        run = self.run_hud(["!send-raw " + harness.win_path(batch), "!close", "!wait-exit 5000"])
        exits = run.info("server exited with code 0")
        self.assertEqual(len(exits), 1, run.describe())
        closed = run.info("closed the conversation")[0].time_ms
        self.assertLess(exits[0].time_ms - closed, 1000, run.describe())
        messages = [line.message for line in harness.read_log(directory)]
        self.assertIn("The client left: the rest of the batch is dropped.", messages)
        self.assertLess(sum(message.startswith("Successfully executed: GSKH:WindowUpdater\t1\taddTableItem")
                            for message in messages), 5)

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
