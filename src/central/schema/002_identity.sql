-- Consoles are told apart by an identity each makes once for its data directory; the name a person
-- gives a console (or a cloned PC copies) is only shown. Rows from before keep an identity made
-- from their console's name, so that what they were sent as stays one console.

ALTER TABLE room_event ADD COLUMN console_id uuid;
UPDATE room_event SET console_id = CAST(md5('console:' || console) AS uuid);
ALTER TABLE room_event ALTER COLUMN console_id SET NOT NULL;
ALTER TABLE room_event DROP CONSTRAINT room_event_pkey;
ALTER TABLE room_event ADD PRIMARY KEY (console_id, seq);

ALTER TABLE room_call_record ADD COLUMN console_id uuid;
UPDATE room_call_record SET console_id = CAST(md5('console:' || console) AS uuid);
ALTER TABLE room_call_record ALTER COLUMN console_id SET NOT NULL;
ALTER TABLE room_call_record DROP CONSTRAINT room_call_record_pkey;
ALTER TABLE room_call_record ADD PRIMARY KEY (console_id, seq);

ALTER TABLE room_missed_call ADD COLUMN console_id uuid;
UPDATE room_missed_call SET console_id = CAST(md5('console:' || console) AS uuid);
ALTER TABLE room_missed_call ALTER COLUMN console_id SET NOT NULL;
ALTER TABLE room_missed_call DROP CONSTRAINT room_missed_call_pkey;
ALTER TABLE room_missed_call ADD PRIMARY KEY (console_id, seq);

ALTER TABLE room_missed_return ADD COLUMN console_id uuid;
UPDATE room_missed_return SET console_id = CAST(md5('console:' || console) AS uuid);
ALTER TABLE room_missed_return ALTER COLUMN console_id SET NOT NULL;
ALTER TABLE room_missed_return DROP CONSTRAINT room_missed_return_pkey;
ALTER TABLE room_missed_return ADD PRIMARY KEY (console_id, seq);
-- After a failover the returns are read again by the time the server received them.
CREATE INDEX room_missed_return_received ON room_missed_return (received_at);
