-- The recordings sent, each kept whole and known by the hash of its bytes; a job for each
-- until a worker has decided it; the entries of the recordings verified.
CREATE TABLE recordings (
    id          ${ID_COLUMN},
    hash        TEXT NOT NULL UNIQUE,
    bytes       ${BLOB} NOT NULL,
    size        BIGINT NOT NULL,
    received_at BIGINT NOT NULL,
    state       TEXT NOT NULL CHECK (state IN ('queued', 'verified', 'refused')),
    reason      TEXT NOT NULL DEFAULT '',
    game_version TEXT NOT NULL DEFAULT '',
    decided_at  BIGINT
);
CREATE TABLE jobs (
    recording_id BIGINT PRIMARY KEY REFERENCES recordings (id) ON DELETE CASCADE,
    queued_at    BIGINT NOT NULL,
    lease_until  BIGINT NOT NULL DEFAULT 0,
    lease_token  TEXT NOT NULL DEFAULT '',
    worker       TEXT NOT NULL DEFAULT '',
    attempts     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX jobs_by_lease ON jobs (lease_until, recording_id);
CREATE TABLE entries (
    recording_id BIGINT NOT NULL REFERENCES recordings (id) ON DELETE CASCADE,
    place        INTEGER NOT NULL,
    name         TEXT NOT NULL,
    score        BIGINT NOT NULL,
    level        INTEGER NOT NULL,
    date         TEXT NOT NULL,
    verified_at  BIGINT NOT NULL,
    game_version TEXT NOT NULL,
    PRIMARY KEY (recording_id, place)
);
CREATE INDEX entries_best_first ON entries (score DESC, verified_at, recording_id, place);
CREATE INDEX entries_by_time ON entries (verified_at);
-- Changes whenever entries are added, so that a server can keep its answers until then.
CREATE TABLE hall_generation (
    one   INTEGER PRIMARY KEY CHECK (one = 1),
    value BIGINT NOT NULL
);
INSERT INTO hall_generation (one, value) VALUES (1, 0);
