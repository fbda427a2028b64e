/* A tracker in miniature: starts the HUD, lays three statistics over one table,
   and reports where the player drags them.

       example.exe HUD_PATH TABLE_WINDOW DATA_DIRECTORY [SECONDS]

   TABLE_WINDOW is the table's window handle in decimal; DATA_DIRECTORY is where the
   HUD writes its log. The example waits up to SECONDS (default 30) for the player to
   drag a statistic with the right button, prints each position the HUD reports,
   and closes once the drag ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gshud_client.h"

static int failed(const char* what, gshud_status status, const gshud_client* client)
{
    fprintf(stderr, "%s: %s: %s\n", what, gshud_status_name(status), gshud_error_text(client));
    return 1;
}

int main(int argc, char** argv)
{
    gshud_options options;
    gshud_client* client = NULL;
    gshud_status status;
    char line[1024];
    int i, seconds, moves = 0;
    unsigned long waited = 0;
    const char* statistics[3][3] = {{"10", "VPIP", "31"}, {"11", "PFR", "22"}, {"12", "AF", "2.5"}};

    if (argc < 4) {
        fprintf(stderr, "usage: example HUD_PATH TABLE_WINDOW DATA_DIRECTORY [SECONDS]\n");
        return 2;
    }
    seconds = argc > 4 ? atoi(argv[4]) : 30;

    gshud_options_init(&options);
    options.server_path = argv[1];
    status = gshud_open(&options, &client);
    if (status != GSHUD_OK)
        return failed("open", status, NULL);

    /* The log directory first, then the table (id 1) at a layout size of 800 x 600. */
    gshud_directory(client, argv[3]);
    gshud_table_new(client, 1, atol(argv[2]), "Example Poker", "default", 800, 800, 600, 0);
    for (i = 0; i < 3; ++i) {
        /* A text item: white on dark blue, bold 10 pt, one decimal, a statistic per row. */
        const int item = atoi(statistics[i][0]);
        char prefix[16];
        snprintf(prefix, sizeof prefix, "%s: ", statistics[i][1]);
        gshud_item_new_text(client, item, statistics[i][1], statistics[i][2], 16777215, 6553600,
                            "10,74,Tahoma,90,92,false", 40, 40 + 24 * i, prefix, "", 1, 0, "");
        gshud_table_add_item(client, 1, item, 0);
        gshud_table_show_item(client, 1, item);
    }
    status = gshud_table_refresh(client, 1);
    if (status != GSHUD_OK)
        return failed("send", status, client);
    status = gshud_flush(client, 10000);
    if (status != GSHUD_OK)
        return failed("flush", status, client);
    printf("shown\n");
    fflush(stdout);

    /* Every drag step arrives as "<item>\tTableItem\tsetPosition\tx,y"; the drag has
       ended when no further step follows for a second. */
    while (waited < (unsigned long)seconds * 1000ul) {
        status = gshud_receive(client, line, sizeof line, NULL, 100);
        if (status == GSHUD_TIMEOUT) {
            waited += 100;
            if (moves > 0 && waited >= 1000)
                break;
            continue;
        }
        if (status != GSHUD_OK)
            return failed("receive", status, client);
        if (strstr(line, "\tTableItem\tsetPosition\t")) {
            printf("moved %s\n", line);
            fflush(stdout);
            ++moves;
            waited = 0;
        }
    }
    status = gshud_close(client, 5000, 5000);
    if (status != GSHUD_OK)
        return failed("close", status, NULL);
    printf("closed after %d drag report(s)\n", moves);
    return 0;
}
