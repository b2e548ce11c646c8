shadingNode -asShader phong -name "Mat"; string $sg = `sets -renderable true -noSurfaceShader true -empty -name MatSG`; defaultNavigation -connectToExisting -source Mat -destination $sg;
