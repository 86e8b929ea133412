-- The empty organizer catalogue, copied into each new destination folder. The build runs this on the shipped
-- file, also on one that already exists, so every statement must leave an existing table alone.
PRAGMA user_version = 1;

-- One row per copied file; name is the full path of the copy.
CREATE TABLE IF NOT EXISTS tbl_iod (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT
);
CREATE INDEX IF NOT EXISTS idx_iod_name ON tbl_iod (name);

-- The top-level header elements of each copied file.
CREATE TABLE IF NOT EXISTS tbl_iod_attribute (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    group_number TEXT,
    element_number TEXT,
    vr TEXT,
    vm TEXT,
    len TEXT,
    name TEXT,
    value TEXT,
    id_iod INTEGER
);
CREATE INDEX IF NOT EXISTS idx_iod_attribute_tag ON tbl_iod_attribute (group_number, element_number);

-- The folder-naming template of this destination.
CREATE TABLE IF NOT EXISTS tbl_folder_template (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "option" TEXT,
    value TEXT
);
