-- The archive KX_Viewer.s3db. The build runs this on the shipped file, also on one that already holds data,
-- so every statement must leave an existing table and its rows alone. The program itself creates no table.
-- Integer columns take the decimal integers the program writes; text columns any text; real columns the
-- '.'-decimal texts of measured values.
PRAGMA user_version = 1;
-- Write-ahead logging: an import writes its rows in one transaction per file, and with a rollback journal the
-- syncs of each commit cost more than the import's own work. Readers and the writer no longer block each other.
PRAGMA journal_mode = WAL;

-- One row per archived image file; id is the image id every other table calls id_iod.
CREATE TABLE IF NOT EXISTS tbl_iod (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    date_ins TEXT,
    date_last_access TEXT DEFAULT '',
    nr_access INTEGER DEFAULT 0,
    storaged INTEGER DEFAULT 0,
    media_id INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_iod_name ON tbl_iod (name);

-- The header elements of each archived file.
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
CREATE INDEX IF NOT EXISTS idx_iod_attribute_iod ON tbl_iod_attribute (id_iod);
-- Images are looked up by their SOP Instance UID; an index over every value (or every tag) would be updated at
-- hundreds of places per imported image and cost more than the import itself.
DROP INDEX IF EXISTS idx_iod_attribute_value;
DROP INDEX IF EXISTS idx_iod_attribute_tag;
CREATE INDEX IF NOT EXISTS idx_iod_attribute_sop ON tbl_iod_attribute (value)
    WHERE group_number = '0008' AND element_number = '0018';

-- The drawings of each image: one main row per drawing, its detail in the table of its kind.
CREATE TABLE IF NOT EXISTS tbl_draw_objects (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_iod INTEGER,
    obj_index INTEGER,
    frame INTEGER,
    color INTEGER,
    tool INTEGER,
    value REAL,
    id_line INTEGER DEFAULT 0,
    id_line2 INTEGER DEFAULT 0,
    id_linever INTEGER DEFAULT 0,
    id_linehor INTEGER DEFAULT 0,
    id_polygon INTEGER DEFAULT 0,
    id_freehand INTEGER DEFAULT 0,
    id_angle INTEGER DEFAULT 0,
    id_shape INTEGER DEFAULT 0,
    id_lineveraxis INTEGER DEFAULT 0,
    id_linehoraxis INTEGER DEFAULT 0,
    id_text INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_draw_objects_iod ON tbl_draw_objects (id_iod);

CREATE TABLE IF NOT EXISTS tbl_draw_objects_point (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_iod INTEGER,
    obj_index INTEGER,
    pos INTEGER,
    x INTEGER,
    y INTEGER
);
CREATE INDEX IF NOT EXISTS idx_draw_objects_point_iod ON tbl_draw_objects_point (id_iod, obj_index);

CREATE TABLE IF NOT EXISTS tbl_draw_objects_rect (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_iod INTEGER,
    obj_index INTEGER,
    "left" INTEGER,
    "top" INTEGER,
    "right" INTEGER,
    "bottom" INTEGER
);
CREATE INDEX IF NOT EXISTS idx_draw_objects_rect_iod ON tbl_draw_objects_rect (id_iod);

CREATE TABLE IF NOT EXISTS tbl_draw_objects_line (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_iod INTEGER,
    obj_index INTEGER,
    linecolor TEXT,
    sx REAL,
    sy REAL,
    activepoint INTEGER,
    activeindex INTEGER,
    spotcolor TEXT,
    activecolor TEXT,
    zoom REAL
);
CREATE INDEX IF NOT EXISTS idx_draw_objects_line_iod ON tbl_draw_objects_line (id_iod);

CREATE TABLE IF NOT EXISTS tbl_draw_objects_polygon (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_iod INTEGER,
    obj_index INTEGER,
    coordsvisible INTEGER,
    numbersvisible INTEGER,
    activepoint INTEGER,
    activeindex INTEGER,
    linecolor TEXT,
    spotcolor TEXT,
    activecolor TEXT,
    sx REAL,
    sy REAL,
    zoom REAL
);
CREATE INDEX IF NOT EXISTS idx_draw_objects_polygon_iod ON tbl_draw_objects_polygon (id_iod);

CREATE TABLE IF NOT EXISTS tbl_draw_objects_angle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_iod INTEGER,
    obj_index INTEGER,
    coordsvisible INTEGER,
    numbersvisible INTEGER,
    activepoint INTEGER,
    activeindex INTEGER,
    linecolor TEXT,
    spotcolor TEXT,
    activecolor TEXT,
    sx REAL,
    sy REAL,
    zoom REAL
);
CREATE INDEX IF NOT EXISTS idx_draw_objects_angle_iod ON tbl_draw_objects_angle (id_iod);

CREATE TABLE IF NOT EXISTS tbl_draw_objects_freehand (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_iod INTEGER,
    obj_index INTEGER,
    linecolor TEXT,
    sx REAL,
    sy REAL,
    zoom REAL
);
CREATE INDEX IF NOT EXISTS idx_draw_objects_freehand_iod ON tbl_draw_objects_freehand (id_iod);

-- The image operations applied to each image, in the order they were applied.
CREATE TABLE IF NOT EXISTS tbl_graphic_filters (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_iod INTEGER,
    "index" INTEGER,
    frame INTEGER,
    descr TEXT,
    valued REAL,
    valuei INTEGER
);
CREATE INDEX IF NOT EXISTS idx_graphic_filters_iod ON tbl_graphic_filters (id_iod);

-- The images chosen for the next backup medium; id is the tbl_iod id, copied.
CREATE TABLE IF NOT EXISTS tbl_iod_backup (
    id INTEGER PRIMARY KEY,
    name TEXT,
    date_ins TEXT,
    date_last_access TEXT,
    nr_access INTEGER,
    media_id INTEGER
);

-- One row of system values: the login switch, user and password (stored encrypted) and the last backup medium.
CREATE TABLE IF NOT EXISTS tbl_system (
    id INTEGER PRIMARY KEY,
    fld01 TEXT DEFAULT '',
    fld02 TEXT DEFAULT '',
    fld03 TEXT DEFAULT '',
    last_media_id INTEGER DEFAULT 0
);
INSERT OR IGNORE INTO tbl_system (id, fld01, fld02, fld03, last_media_id) VALUES (1, '', '', '', 0);

-- The session log: one row per login.
CREATE TABLE IF NOT EXISTS tbl_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    opentime TEXT,
    closetime TEXT DEFAULT ''
);

-- Stored length calibrations and the images they are linked to.
CREATE TABLE IF NOT EXISTS tbl_calibration (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    physical_delta_x REAL,
    physical_delta_y REAL,
    physical_units_x TEXT,
    physical_units_y TEXT,
    region_spatial_format TEXT,
    region_data_type TEXT
);

CREATE TABLE IF NOT EXISTS tbl_calibration_image (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_calibration INTEGER,
    sop_instance_uid TEXT
);
CREATE INDEX IF NOT EXISTS idx_calibration_image_uid ON tbl_calibration_image (sop_instance_uid);

-- The DICOM data dictionary.
CREATE TABLE IF NOT EXISTS tbl_data_dictionary (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "group" TEXT,
    "element" TEXT,
    tag TEXT,
    vr TEXT,
    vm TEXT,
    description TEXT
);
CREATE INDEX IF NOT EXISTS idx_data_dictionary_tag ON tbl_data_dictionary ("group", "element");
