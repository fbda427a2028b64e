// A tracker in miniature, in C#: binds gshudclient.dll with P/Invoke, starts the
// HUD in the threaded mode, lays one statistic over a table and prints what the
// HUD reports (keep-alives left out) for the seconds given.
//
//     Example.exe HUD_PATH TABLE_WINDOW DATA_DIRECTORY [SECONDS]
//
// The declarations below are checked against the DLL's export table and the C
// header by scripts/check-csharp-binding.py.
using System;
using System.Runtime.InteropServices;
using System.Threading;

static class Gshud
{
    const string Dll = "gshudclient.dll";

    public enum Status : int
    {
        Ok = 0, Timeout = 1, BadArgument = -1, AreaFailed = -2, StartFailed = -3, Unreachable = -4,
        LineRefused = -5, QueueFull = -6, Disconnected = -7, ServerStayed = -8,
        GaveUp = -9
    }

    // Called on the library's own thread; line is NULL once the conversation has ended.
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void LineCallback(IntPtr context, IntPtr line, UIntPtr length);

    [StructLayout(LayoutKind.Sequential)]
    public struct Options
    {
        public IntPtr server_path;        // an ANSI string the caller owns until gshud_open returns
        public int connect_timeout_ms;
        public UIntPtr queue_limit_bytes;
        public int deliver_keepalives;
        public int no_client_area;
        public int no_message_pump;
        public int threaded;
        public IntPtr on_line;            // Marshal.GetFunctionPointerForDelegate
        public IntPtr callback_context;
        public int keep_state;
        public IntPtr log_path;           // an ANSI string the caller owns until gshud_open returns
    }

    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
    public static extern void gshud_options_init(out Options options);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
    public static extern Status gshud_open(ref Options options, out IntPtr client);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
    public static extern Status gshud_close(IntPtr client, int flush_timeout_ms, int exit_timeout_ms);
    // The text belongs to the library: read it with Marshal.PtrToStringAnsi, never free it.
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
    public static extern IntPtr gshud_error_text(IntPtr client);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi)]
    public static extern Status gshud_send(IntPtr client, string line);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
    public static extern Status gshud_flush(IntPtr client, int timeout_ms);

    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi)]
    public static extern Status gshud_directory(IntPtr client, string path);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi)]
    public static extern Status gshud_table_new(IntPtr client, int table, int window, string poker_client,
                                                string layout, int centre_width, int reference_width,
                                                int reference_height, int menu_value);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi)]
    public static extern Status gshud_item_new_text(IntPtr client, int item, string name, string text,
                                                    uint text_colour, uint background_colour, string font, int x,
                                                    int y, string prefix, string suffix, int decimals,
                                                    int alignment, string colour_ranges);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
    public static extern Status gshud_table_add_item(IntPtr client, int table, int item, int transparency);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
    public static extern Status gshud_table_show_item(IntPtr client, int table, int item);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]
    public static extern Status gshud_table_refresh(IntPtr client, int table);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi)]
    public static extern Status gshud_text_set_text(IntPtr client, int item, string text);
}

static class Example
{
    // Kept in a field: the library calls it until the client is closed.
    static readonly Gshud.LineCallback onLine = (context, line, length) =>
    {
        if (line == IntPtr.Zero)
            Console.WriteLine("the HUD has gone");
        else
            Console.WriteLine("from the HUD: " + Marshal.PtrToStringAnsi(line, (int)length));
    };

    static int Main(string[] args)
    {
        if (args.Length < 3) {
            Console.Error.WriteLine("usage: Example HUD_PATH TABLE_WINDOW DATA_DIRECTORY [SECONDS]");
            return 2;
        }
        Gshud.Options options;
        Gshud.gshud_options_init(out options);
        options.server_path = Marshal.StringToHGlobalAnsi(args[0]);
        options.threaded = 1;
        options.on_line = Marshal.GetFunctionPointerForDelegate(onLine);
        IntPtr client;
        Gshud.Status status = Gshud.gshud_open(ref options, out client);
        Marshal.FreeHGlobal(options.server_path);
        if (status != Gshud.Status.Ok) {
            Console.Error.WriteLine(status + ": " + Marshal.PtrToStringAnsi(Gshud.gshud_error_text(IntPtr.Zero)));
            return 1;
        }
        // Any thread may send in the threaded mode; these go out in this order.
        Gshud.gshud_directory(client, args[2]);
        Gshud.gshud_table_new(client, 1, int.Parse(args[1]), "Example Poker", "default", 800, 800, 600, 0);
        Gshud.gshud_item_new_text(client, 10, "VPIP", "31", 0xFFFFFF, 0x640000, "10,74,Tahoma,90,92,false", 40, 40,
                                  "VPIP: ", "", 1, 0, "");
        Gshud.gshud_table_add_item(client, 1, 10, 0);
        Gshud.gshud_table_show_item(client, 1, 10);
        status = Gshud.gshud_table_refresh(client, 1);
        if (status != Gshud.Status.Ok)
            Console.Error.WriteLine(status + ": " + Marshal.PtrToStringAnsi(Gshud.gshud_error_text(client)));
        Thread.Sleep(1000 * (args.Length > 3 ? int.Parse(args[3]) : 30));
        return Gshud.gshud_close(client, 5000, 5000) == Gshud.Status.Ok ? 0 : 1;
    }
}
