-- The empty organizer catalogue copied into each new destination folder.
PRAGMA user_version = 1;
