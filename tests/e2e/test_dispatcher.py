"""The command language through the real program: what each kind of line does
to the log, how an error is reported, and that the next batch still runs."""
import unittest

import harness

SKIP = harness.requires_programs("GlimmerstackHud.exe", "hudctl.exe")


@unittest.skipIf(SKIP, SKIP)
class DispatcherEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.env = harness.environment()

    # Wine programs start slowly on some hosts: one conversation checks every kind of line.
    def test_each_kind_of_line_is_answered_in_the_log(self):
        directory = harness.data_directory(self)
        run = self.env.hudctl([
            "GSKH:Directory\t" + harness.win_path(directory),
            "GSKH:Close",
            "GSKH:Base\t7",
            "Nonsense line",
            "GSKH:TableItem\t9000\tdelete",
            "GSKH:TableItem\t99999\tnew\tTableItemGroupNL",
            "GSKH:TableItem\t1000000\tnew\tTableItemGroupNL",
            "GSKH:TableItemText\t99999\tsetText\t5",
            "!flush",
            "GSKH:TableItem\t99999\tsetPopup\t200000",
            "!flush",
            "GSKH:Base\t8",
            "!flush",
            "GSKH:PerformanceOption\t1",
            "!flush",
            "!sleep 500",
            "GSKH:Base\t9",
            "!flush",
            "!sleep 500",
            "!close",
            "!wait-exit 20000",
        ])
        self.assertEqual(run.returncode, 0, run.describe())
        log = harness.read_log(directory)
        entries = [(line.category, line.message) for line in log]
        context = "\n".join("[%s][%s] %s" % (l.thread, l.category, l.message) for l in log)

        self.assertIn(("HudExe", "Hud process began."), entries, context)
        for expected in ["Closing",
                         "Successfully executed: GSKH:Close",
                         "Successfully executed: GSKH:Base\t7",
                         "NOT executed: Nonsense line",
                         # The item table doubles until the id fits.
                         "Successfully executed: GSKH:TableItem\t99999\tnew\tTableItemGroupNL",
                         # Ids at the bound are refused.
                         "NOT executed: GSKH:TableItem\t1000000\tnew\tTableItemGroupNL",
                         # A text command for an item of another kind.
                         "NOT executed: GSKH:TableItemText\t99999\tsetText\t5",
                         "Exiting thread due to performance option."]:
            self.assertIn(("IPCServer", expected), entries, context)
        # A failing delete is announced like every early line but never reported as failed.
        self.assertFalse([m for _, m in entries if "9000\tdelete" in m and not m.startswith("Executing command: ")],
                         context)

        error = ("IPCServer (Error)", "Trying to access an index outsize of array (200000 when array is only 160000)")
        self.assertIn(error, entries, context)
        at = entries.index(error)
        self.assertEqual(entries[at + 1], ("IPCServer (Error)", "Active command: GSKH:TableItem\t99999\tsetPopup\t200000"),
                         context)
        later = entries.index(("IPCServer", "Successfully executed: GSKH:Base\t8"))
        self.assertGreater(later, at, context)

        on_gui = [l for l in log if l.message == "Successfully executed: GSKH:Base\t9"]
        self.assertEqual([l.thread for l in on_gui], ["Hud Main"], context)


if __name__ == "__main__":
    unittest.main()
