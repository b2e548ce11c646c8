//Maya ASCII 2019 scene
//Name: cube.ma
requires maya "2019";
currentUnit -l centimeter -a degree -t film;
fileInfo "application" "maya";
createNode transform -s -n "persp";
	setAttr ".t" -type "double3" 28 21 28;
createNode camera -s -n "perspShape" -p "persp";
	setAttr -k off ".v" no;
createNode transform -n "pCube1";
	setAttr ".t" -type "double3" 1 2 3;
createNode mesh -n "pCubeShape1" -p "pCube1";
	setAttr -k off ".v";
	setAttr ".vir" yes;
	setAttr ".cuvs" -type "string" "map1";
	setAttr ".vt" -type "pointArray" 8 -0.5 -0.5 0.5 1 0.5 -0.5 0.5 1 -0.5 0.5 0.5 1 0.5 0.5 0.5 1 -0.5 0.5 -0.5 1 0.5 0.5 -0.5 1 -0.5 -0.5 -0.5 1 0.5 -0.5 -0.5 1;
	setAttr ".fcnt" -type "Int32Array" 6 4 4 4 4 4 4;
	setAttr ".fcon" -type "Int32Array" 24 0 1 3 2 2 3 5 4 4 5 7 6 6 7 1 0 1 7 5 3 6 0 2 4;
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr ".uvst[0].uvsp" -type "float2Array" 14 0.375 0 0.625 0 0.375 0.25 0.625 0.25 0.375 0.5 0.625 0.5 0.375 0.75 0.625 0.75 0.375 1 0.625 1 0.875 0 0.875 0.25 0.125 0 0.125 0.25;
	setAttr ".uvst[0].uvfc" -type "Int32Array" 6 4 4 4 4 4 4;
	setAttr ".uvst[0].uvid" -type "Int32Array" 24 0 1 3 2 2 3 5 4 4 5 7 6 6 7 9 8 1 10 11 3 12 0 2 13;
createNode blinn -n "blinn1";
	setAttr ".sc" -type "float3" 0.25 0.5 1;
	setAttr ".ec" 0.3;
createNode shadingEngine -n "blinn1SG";
	setAttr ".ihi" 0;
	setAttr ".ro" yes;
createNode file -n "file1";
	setAttr ".ftn" -type "string" "textures/wood grain.png";
createNode place2dTexture -n "place2dTexture1";
createNode uvChooser -n "uvChooser1";
connectAttr "blinn1.oc" "blinn1SG.ss";
connectAttr "pCubeShape1.iog" "blinn1SG.dsm[0]";
connectAttr "file1.oc" "blinn1.c";
connectAttr "place2dTexture1.o" "file1.uv";
connectAttr "uvChooser1.oc" "place2dTexture1.uv";
connectAttr "pCubeShape1.uvst[0].uvsn" "uvChooser1.uvs[0]";
// End of cube.ma
