-- The archive. The build runs this on KX_Viewer.s3db; the program itself creates no table.
PRAGMA user_version = 1;
