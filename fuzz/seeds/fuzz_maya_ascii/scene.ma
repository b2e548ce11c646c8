//Maya ASCII 2019 scene
requires maya "2019";
createNode transform -n "Obj";
createNode mesh -n "ObjShape" -p "Obj";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -k off ".v" no;
createNode shadingEngine -n "MatSG";
connectAttr "ObjShape.iog" "MatSG.dsm[0]";
