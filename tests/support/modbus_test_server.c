/*
 * A Modbus TCP server for tests, built on libmodbus so that our client is checked
 * against a peer we did not write.
 *
 *   modbus_test_server --address 127.0.0.N [--block HEX24] [--record FILE]
 *
 * Listens on ADDRESS:502 and holds the device's IP parameter block, the six holding
 * registers 0xFA10..0xFA15 (factory settings unless --block gives 12 bytes in hex).
 * Answers functions 3 and 16 as libmodbus does; anything else gets libmodbus's
 * exception reply. Every request received is appended to FILE as one line of hex
 * (the whole frame, MBAP header included) and flushed at once, so a test can read
 * it as soon as our client has its reply. Connections are served one after another.
 * Prints "ready" once listening; ends with status 0 on SIGTERM or SIGINT.
 */
#include <modbus/modbus.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum {
    blockStart = 0xFA10,
    blockRegisters = 6,
    modbusPort = 502,
};

/* libmodbus restarts select() after EINTR, so a server waiting for a request would
 * sleep through a stop flag; end at once instead. Every recorded request has already
 * been flushed, and the kernel closes the sockets. */
static void stopNow(int signalNumber)
{
    (void)signalNumber;
    _exit(0);
}

static int installStopHandlers(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = stopNow;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(SIGTERM, &action, NULL) != 0 || sigaction(SIGINT, &action, NULL) != 0)
        return -1;
    /* A client that closes before its reply is sent must not kill the server. */
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

static int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

/* Two hex digits per byte, registers high byte first: exactly 24 digits. */
static int parseBlock(const char *text, uint16_t registers[blockRegisters])
{
    if (strlen(text) != (size_t)blockRegisters * 4)
        return -1;
    for (int reg = 0; reg < blockRegisters; ++reg) {
        uint16_t value = 0;
        for (int digit = 0; digit < 4; ++digit) {
            const int nibble = hexDigitValue(text[reg * 4 + digit]);
            if (nibble < 0)
                return -1;
            value = (uint16_t)((value << 4) | nibble);
        }
        registers[reg] = value;
    }
    return 0;
}

static void recordRequest(FILE *record, const uint8_t *request, int length)
{
    if (!record)
        return;
    for (int i = 0; i < length; ++i)
        fprintf(record, "%02x", request[i]);
    fputc('\n', record);
    fflush(record);
}

static void serveConnection(modbus_t *ctx, modbus_mapping_t *mapping, FILE *record)
{
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        const int length = modbus_receive(ctx, request);
        if (length < 0)
            return; /* client closed, or sent garbage */
        if (length == 0)
            continue; /* libmodbus ignored the frame */
        recordRequest(record, request, length);
        if (modbus_reply(ctx, request, length, mapping) < 0)
            return;
    }
}

static void usage(const char *program)
{
    fprintf(stderr, "usage: %s --address 127.0.0.N [--block HEX24] [--record FILE]\n", program);
}

int main(int argc, char **argv)
{
    const char *address = NULL;
    const char *recordPath = NULL;
    /* Factory settings: 192.168.0.10, 255.255.255.0, 192.168.0.2. */
    uint16_t block[blockRegisters] = {0xC0A8, 0x000A, 0xFFFF, 0xFF00, 0xC0A8, 0x0002};

    for (int i = 1; i < argc; ++i) {
        const int hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--address") == 0 && hasValue) {
            address = argv[++i];
        } else if (strcmp(argv[i], "--record") == 0 && hasValue) {
            recordPath = argv[++i];
        } else if (strcmp(argv[i], "--block") == 0 && hasValue) {
            if (parseBlock(argv[++i], block) != 0) {
                fprintf(stderr, "--block takes 24 hex digits (6 registers)\n");
                return 2;
            }
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    if (!address) {
        usage(argv[0]);
        return 2;
    }
    if (installStopHandlers() != 0) {
        perror("sigaction");
        return 1;
    }

    FILE *record = NULL;
    if (recordPath) {
        record = fopen(recordPath, "a");
        if (!record) {
            perror(recordPath);
            return 1;
        }
    }

    modbus_mapping_t *mapping = modbus_mapping_new_start_address(0, 0, 0, 0, blockStart, blockRegisters, 0, 0);
    modbus_t *ctx = modbus_new_tcp(address, modbusPort);
    if (!mapping || !ctx) {
        fprintf(stderr, "cannot set up the server: %s\n", modbus_strerror(errno));
        return 1;
    }
    memcpy(mapping->tab_registers, block, sizeof block);

    const int listener = modbus_tcp_listen(ctx, 1);
    if (listener < 0) {
        fprintf(stderr, "cannot listen on %s:%d: %s\n", address, modbusPort, modbus_strerror(errno));
        modbus_free(ctx);
        modbus_mapping_free(mapping);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    for (;;) {
        int acceptSocket = listener;
        if (modbus_tcp_accept(ctx, &acceptSocket) < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            fprintf(stderr, "accept failed: %s\n", modbus_strerror(errno));
            return 1;
        }
        serveConnection(ctx, mapping, record);
        modbus_close(ctx); /* the accepted connection; the listener stays open */
    }
}
