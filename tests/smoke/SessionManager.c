/* A session manager of the X Session Management Protocol for the smoke test, built on libSM:
   it listens, prints the address for SESSION_MANAGER on its first line, and takes commands on
   standard input, one a line:
     "save STYLE SHUTDOWN FAST"  asks every client to save its data and state, as a logout
                                 does (STYLE: none, errors or any; the others 0 or 1), and
                                 answers "done MS" once a client has saved, MS the
                                 milliseconds it took, or "late" after 20 s;
     "die"                       tells every client to end, and answers "ok".
   It prints "registered" when a client has registered, and "interact" when a client asked
   to interact, which it grants where STYLE allows it. Ends with its input. */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MaxClients 8
#define MaxFds 32

/* The first clientCount entries are in use, without gaps and in no fixed order. NewClient adds to
   them and CloseConnection removes. */
static SmsConn clients[MaxClients];
static int clientCount;
/* saving is 1 from a save command until main has answered it; saved counts the clients' replies
   since that command; interactStyle is the style it asked for, which InteractRequest checks later. */
static int saving, saved, interactStyle;
/* Open connections for main to poll, kept up to date by Watch. A connection is listed here before
   its client gets into clients. */
static IceConn iceConns[MaxFds];
static int iceCount;

/* Milliseconds on a clock that setting the system time does not move, so differences are true
   durations: 1 s and 500000000 ns give 1500. */
static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* A client gets a new ID even when it brings one from an earlier session, since no sessions are
   kept. Both strings belong to this function and are freed here. */
static Status RegisterClient(SmsConn conn, SmPointer data, char* previousId) {
    (void)data;
    free(previousId);
    char* id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    free(id);
    puts("registered");
    /* Output to a pipe is buffered in blocks, so without the flush the reader would wait for a
       line already printed. */
    fflush(stdout);
    return 1;
}

/* The request is reported even when it is not granted: under style "errors" a normal dialog prints
   "interact" but gets no SmsInteract. */
static void InteractRequest(SmsConn conn, SmPointer data, int dialogType) {
    (void)data;
    puts("interact");
    fflush(stdout);
    if (interactStyle == SmInteractStyleAny ||
        (interactStyle == SmInteractStyleErrors && dialogType == SmDialogError))
        SmsInteract(conn);
}

static void InteractDone(SmsConn conn, SmPointer data, Bool cancelShutdown) {
    (void)conn, (void)data, (void)cancelShutdown;
}

/* A save that a client asks for itself starts nothing; saves come from the command on standard
   input. */
static void SaveYourselfRequest(SmsConn conn, SmPointer data, int saveType, Bool shutdown,
                                int style, Bool fast, Bool global) {
    (void)conn, (void)data, (void)saveType, (void)shutdown, (void)style, (void)fast, (void)global;
}

/* Phase 2 is granted at once, without waiting for other clients to finish their first phase. */
static void SaveYourselfPhase2Request(SmsConn conn, SmPointer data) {
    (void)data;
    SmsSaveYourselfPhase2(conn);
}

static void SaveYourselfDone(SmsConn conn, SmPointer data, Bool success) {
    (void)conn, (void)data, (void)success;
    ++saved;
}

/* The last client moves into the freed slot: with three clients, removing slot 0 puts the third
   there and leaves two. The ICE connection has to be fetched before SmsCleanUp frees conn. With
   shutdown negotiation off, the close does not ask the other side first. */
static void CloseConnection(SmsConn conn, SmPointer data, int count, char** reasons) {
    (void)data;
    SmFreeReasons(count, reasons);
    for (int i = 0; i < clientCount; ++i)
        if (clients[i] == conn) clients[i] = clients[--clientCount];
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

/* The properties are handed over to this callback, which must free them. None are stored, so
   GetProperties answers with an empty list. */
static void SetProperties(SmsConn conn, SmPointer data, int count, SmProp** props) {
    (void)conn, (void)data;
    for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
    free(props);
}

static void DeleteProperties(SmsConn conn, SmPointer data, int count, char** names) {
    (void)conn, (void)data;
    for (int i = 0; i < count; ++i) free(names[i]);
    free(names);
}

static void GetProperties(SmsConn conn, SmPointer data) {
    (void)data;
    SmsReturnProperties(conn, 0, NULL);
}

static Status NewClient(SmsConn conn, SmPointer managerData, unsigned long* mask,
                        SmsCallbacks* callbacks, char** failureReason) {
    (void)managerData, (void)failureReason;
    if (clientCount == MaxClients) return 0;
    clients[clientCount++] = conn;
    *mask = 0;
/* Expands to three statements, the last with its own semicolon, so it is used without one and
   would not work as the body of an if without braces. The mask bit tells SMlib that the callback
   is set. */
#define SET(member, function, bit)                                                                 \
    callbacks->member.callback = function;                                                         \
    callbacks->member.manager_data = NULL;                                                         \
    *mask |= bit;
    SET(register_client, RegisterClient, SmsRegisterClientProcMask)
    SET(interact_request, InteractRequest, SmsInteractRequestProcMask)
    SET(interact_done, InteractDone, SmsInteractDoneProcMask)
    SET(save_yourself_request, SaveYourselfRequest, SmsSaveYourselfRequestProcMask)
    SET(save_yourself_phase2_request, SaveYourselfPhase2Request, SmsSaveYourselfP2RequestProcMask)
    SET(save_yourself_done, SaveYourselfDone, SmsSaveYourselfDoneProcMask)
    SET(close_connection, CloseConnection, SmsCloseConnectionProcMask)
    SET(set_properties, SetProperties, SmsSetPropertiesProcMask)
    SET(delete_properties, DeleteProperties, SmsDeletePropertiesProcMask)
    SET(get_properties, GetProperties, SmsGetPropertiesProcMask)
    return 1;
}

/* ICElib calls this when a connection opens and again when it closes. Removal fills the gap with
   the last entry, so indexes into iceConns do not survive a close. */
static void Watch(IceConn conn, IcePointer data, Bool opening, IcePointer* watchData) {
    (void)data, (void)watchData;
    if (opening && iceCount < MaxFds) {
        iceConns[iceCount++] = conn;
        return;
    }
    for (int i = 0; i < iceCount; ++i)
        if (iceConns[i] == conn) iceConns[i] = iceConns[--iceCount];
}

static Bool AnyHost(char* host) {
    (void)host;
    return True; /* the test's own machine, its own sockets */
}

/* The width 15 leaves room for the terminator in style. An unknown style counts as none, and a
   line that fits neither command gets no answer. */
static void Command(const char* line) {
    char style[16];
    int shutdown = 0, fast = 0;
    if (sscanf(line, "save %15s %d %d", style, &shutdown, &fast) == 3) {
        interactStyle = strcmp(style, "any") == 0      ? SmInteractStyleAny
                        : strcmp(style, "errors") == 0 ? SmInteractStyleErrors
                                                       : SmInteractStyleNone;
        /* Cleared before the requests go out, so that replies to an earlier save do not count for
           this one. */
        saving = 1;
        saved = 0;
        for (int i = 0; i < clientCount; ++i)
            SmsSaveYourself(clients[i], SmSaveBoth, shutdown, interactStyle, fast);
    } else if (strncmp(line, "die", 3) == 0) {
        /* This sends the message and leaves the list alone; a client leaves it when its connection
           closes. */
        for (int i = 0; i < clientCount; ++i) SmsDie(clients[i]);
        puts("ok");
        fflush(stdout);
    }
}

int main(void) {
    char error[256];
    if (!SmsInitialize("brikkado-smoke", "1", NewClient, NULL, AnyHost, sizeof error, error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = NULL;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], AnyHost);
    /* Set up before the first accept, so that no connection is missed. */
    IceAddConnectionWatch(Watch, NULL);
    char* address = IceComposeNetworkIdList(count, listeners);
    printf("%s\n", address);
    fflush(stdout);
    free(address);

    double asked = 0;
    for (;;) {
        /* Room for standard input, at most 8 listeners and MaxFds connections, in that order. */
        struct pollfd fds[1 + 8 + MaxFds];
        int n = 0;
        fds[n++] = (struct pollfd){0, POLLIN, 0};
        for (int i = 0; i < count && i < 8; ++i)
            fds[n++] = (struct pollfd){IceGetListenConnectionNumber(listeners[i]), POLLIN, 0};
        /* Splits listeners from connections: with two listeners it is 3, and fds[3] belongs to
           iceConns[0]. */
        const int firstConn = n;
        for (int i = 0; i < iceCount; ++i)
            fds[n++] = (struct pollfd){IceConnectionNumber(iceConns[i]), POLLIN, 0};
        /* The 50 ms limit lets the check for a late save run even when nothing arrives. */
        if (poll(fds, n, 50) < 0) return 1;
        /* Any event counts, a hang-up too: fgets then returns NULL and the program ends. */
        if (fds[0].revents) {
            char line[128];
            if (!fgets(line, sizeof line, stdin)) return 0;
            Command(line);
            if (saving) asked = Now();
        }
        for (int i = 1; i < firstConn; ++i)
            if (fds[i].revents & POLLIN) {
                IceAcceptStatus status;
                IceConn conn = IceAcceptConnection(listeners[i - 1], &status);
                /* Handles messages until the connection is accepted or refused, which blocks the
                   main loop meanwhile. */
                while (conn && IceConnectionStatus(conn) == IceConnectPending)
                    IceProcessMessages(conn, NULL, NULL);
            }
        /* The list may have shrunk since the poll, hence the check against iceCount. One
           connection is served a round; data waiting on the others makes the next poll return at
           once. */
        for (int i = firstConn; i < n; ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP)) && i - firstConn < iceCount) {
                IceConn conn = iceConns[i - firstConn];
                if (IceProcessMessages(conn, NULL, NULL) == IceProcessMessagesIOError) {
                    IceSetShutdownNegotiation(conn, False);
                    IceCloseConnection(conn);
                }
                break; /* the list may have changed */
            }
        if (saving && saved) {
            printf("done %.0f\n", Now() - asked);
            fflush(stdout);
            saving = 0;
        } else if (saving && Now() - asked > 20000) {
            puts("late");
            fflush(stdout);
            saving = 0;
        }
    }
}
