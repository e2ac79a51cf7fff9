-- The room's shared history: what every console sent, keyed by (console, seq) so that a batch sent
-- twice is stored once. seq is the console's own outbox sequence, shared by all four tables.

CREATE TABLE room_event (
    console     text        NOT NULL,
    keyboard    smallint    NOT NULL,
    seq         bigint      NOT NULL,
    at          timestamptz NOT NULL,
    kind        integer     NOT NULL,
    port        integer     NOT NULL,
    number      text        NOT NULL DEFAULT '',
    name        text        NOT NULL DEFAULT '',
    detail      text        NOT NULL DEFAULT '',
    backfilled  boolean     NOT NULL DEFAULT false,
    received_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (console, seq)
);
-- A day of the room, and a day of one console, are index range scans.
CREATE INDEX room_event_at ON room_event (at);
CREATE INDEX room_event_console_at ON room_event (console, at);

CREATE TABLE room_call_record (
    console     text        NOT NULL,
    keyboard    smallint    NOT NULL,
    seq         bigint      NOT NULL,
    record_no   bigint      NOT NULL,
    calling     text        NOT NULL,
    called      text        NOT NULL,
    started_at  timestamptz NOT NULL,
    ended_at    timestamptz NOT NULL,
    backfilled  boolean     NOT NULL DEFAULT false,
    received_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (console, seq)
);
CREATE INDEX room_call_record_started ON room_call_record (started_at);

CREATE TABLE room_missed_call (
    console     text        NOT NULL,
    keyboard    smallint    NOT NULL,
    seq         bigint      NOT NULL,
    port        integer     NOT NULL,
    text        text        NOT NULL,
    missed_at   timestamptz NOT NULL,
    backfilled  boolean     NOT NULL DEFAULT false,
    received_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (console, seq)
);
CREATE INDEX room_missed_call_at ON room_missed_call (missed_at);

-- A missed call returned from one console: every console that listed a call of the same port
-- missed at about the same time shows it returned. Rows are only ever added.
CREATE TABLE room_missed_return (
    id          bigint      GENERATED ALWAYS AS IDENTITY UNIQUE,
    console     text        NOT NULL,
    keyboard    smallint    NOT NULL,
    seq         bigint      NOT NULL,
    port        integer     NOT NULL,
    missed_at   timestamptz NOT NULL,
    returned_at timestamptz NOT NULL,
    backfilled  boolean     NOT NULL DEFAULT false,
    received_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (console, seq)
);
CREATE INDEX room_missed_return_port ON room_missed_return (port, missed_at);
