"""The command language through the real program: what each kind of line does
to the log, how an error ends its batch, and the switch to the GUI thread."""
import unittest

import harness


def messages(log, category):
    return [line.message for line in log if line.category == category]


class DispatcherEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.env = harness.environment()

    def test_lines_batches_and_the_switch_to_the_gui_thread(self):
        reason = harness.requires_programs("GlimmerstackHud.exe", "hudctl.exe")
        if reason:
            self.skipTest(reason)
        directory = harness.data_directory(self)
        run = self.env.hudctl([
            "GSKH:Directory\t" + harness.win_path(directory),
            "GSKH:Close",
            "GSKH:Base\t7",
            "Nonsense line",
            "GSKH:TableItem\t9000\tdelete",
            "GSKH:TableItem\t99999\tnew\tTableItemGroupNL",
            "GSKH:TableItem\t12\tsetPosition\t'30,40'",
            "GSKH:TableItem\t1000000\tnew\tTableItemGroupNL",
            "GSKH:TableItemText\t99999\tsetText\t5",
            "!flush",
            # Lines between directives go out as one batch: the error drops the line after it.
            "GSKH:TableItem\t99999\tsetPopup\t200000",
            "GSKH:Base\t8",
            "!flush",
            "GSKH:PerformanceOption\t1",
            "GSKH:Base\t9",
            "!flush",
            "!sleep 1000",
            "GSKH:TableItem\t13\tnew\tTableItemGroupNL",
            "!flush",
            "!sleep 1000",
            "!close",
            "!wait-exit 20000",
        ])
        self.assertEqual(run.returncode, 0, run.describe())
        log = harness.read_log(directory)
        ipc = messages(log, "IPCServer")
        errors = messages(log, "IPCServer (Error)")
        context = "\n".join("[%s][%s] %s" % (l.thread, l.category, l.message) for l in log)

        self.assertIn("Hud process began.", messages(log, "HudExe"), context)
        for expected in ["Closing",
                         "Successfully executed: GSKH:Close",
                         "Successfully executed: GSKH:Base\t7",
                         "NOT executed: Nonsense line",
                         "Successfully executed: GSKH:TableItem\t99999\tnew\tTableItemGroupNL",
                         "NOT executed: GSKH:TableItem\t1000000\tnew\tTableItemGroupNL",
                         "NOT executed: GSKH:TableItemText\t99999\tsetText\t5",
                         "Exiting thread due to performance option."]:
            self.assertIn(expected, ipc, context)
        self.assertFalse([m for m in ipc if "9000\tdelete" in m], context)

        self.assertEqual(errors[:2], [
            "Trying to access an index outsize of array (200000 when array is only 160000)",
            "Active command: GSKH:TableItem\t99999\tsetPopup\t200000",
        ], context)
        self.assertFalse([m for m in ipc if "GSKH:Base\t8" in m or "GSKH:Base\t9" in m], context)

        # After the switch the main frame's tick runs the batches, on the GUI thread.
        after_switch = [l for l in log if l.message == "Successfully executed: GSKH:TableItem\t13\tnew\tTableItemGroupNL"]
        self.assertEqual(len(after_switch), 1, context)
        self.assertEqual(after_switch[0].thread, "Hud Main", context)


if __name__ == "__main__":
    unittest.main()
